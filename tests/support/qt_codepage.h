#pragma once
// A Qt text to bytes of a code page and back, through the program's own
// code page (PlatformCodePage), for the tests of the Qt window.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace varnel::test {

// The bytes of a text, or where the text first holds a character that the
// code page cannot represent (Qt's encoder would silently write "?" for it).
struct CodePageBytes {
    QByteArray bytes;                            // empty when unrepresentable
    std::optional<qsizetype> unrepresentableAt;  // index into the text
};

CodePageBytes ToCodePage(unsigned codePage, QStringView text);
// As the window shows bytes: one that is no character becomes U+FFFD.
QString FromCodePage(unsigned codePage, QByteArrayView bytes);

}  // namespace varnel::test
