#pragma once
// Wipes Qt strings that held a key or plaintext. Only a string that owns its
// data alone is overwritten: writing to a shared one would copy it first and
// wipe the copy, so a shared one is only let go.

#include <QByteArray>
#include <QString>

namespace varnel::app {

void WipeBytes(QByteArray& bytes) noexcept;
void WipeText(QString& text) noexcept;

class WipeBytesOnExit {
public:
    explicit WipeBytesOnExit(QByteArray& bytes) noexcept : bytes_(bytes) {}
    ~WipeBytesOnExit() { WipeBytes(bytes_); }
    WipeBytesOnExit(const WipeBytesOnExit&) = delete;
    WipeBytesOnExit& operator=(const WipeBytesOnExit&) = delete;

private:
    QByteArray& bytes_;
};

class WipeTextOnExit {
public:
    explicit WipeTextOnExit(QString& text) noexcept : text_(text) {}
    ~WipeTextOnExit() { WipeText(text_); }
    WipeTextOnExit(const WipeTextOnExit&) = delete;
    WipeTextOnExit& operator=(const WipeTextOnExit&) = delete;

private:
    QString& text_;
};

}  // namespace varnel::app
