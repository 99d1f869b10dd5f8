#pragma once
// Wipes Qt strings that held a key or plaintext. Only a string that owns its
// data alone is overwritten: writing to a shared one would copy it first and
// wipe the copy, so a shared one is only let go.

#include <QByteArray>
#include <QString>

namespace varnel::qt {

void WipeBytes(QByteArray& bytes) noexcept;
void WipeText(QString& text) noexcept;

}  // namespace varnel::qt
