/*
 * Wraps the platform's converter in Qt types, for both directions.
 */
#include "support/qt_codepage.h"

#include <string>
#include <string_view>

#include "support/platform_codepage.h"

namespace varnel::test {

CodePageBytes ToCodePage(unsigned codePage, QStringView text) {
    std::string bytes;
    const auto at = PlatformCodePage(codePage).Encode(std::u16string_view(text.utf16(), text.size()), bytes);
    // A position from Encode means failure: it is passed on with an empty byte array, and whatever
    // was written to bytes is dropped.
    if (at) return {{}, static_cast<qsizetype>(*at)};
    return {QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), std::nullopt};
}

QString FromCodePage(unsigned codePage, QByteArrayView bytes) {
    std::u16string text;
    PlatformCodePage(codePage).Decode(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())), text);
    return QString::fromStdU16String(text);
}

}  // namespace varnel::test
