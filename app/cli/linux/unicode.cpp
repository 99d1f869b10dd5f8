#include "cli/unicode.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "cipher/wipe.h"
#include "platform/qt/codepage.h"

namespace varnel::cli {
namespace {

// Stateless: a piece that ends inside a character is an error, not a
// beginning that the next piece would complete (pieces end at line breaks).
// ConvertInitialBom: a U+FEFF that starts a piece is the text's own
// character, kept (Qt would skip it as a byte order mark); the one signature
// that a file may start with is dropped by the command, once.
constexpr auto kStrict = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    QStringDecoder decoder(QStringConverter::Utf8, kStrict);
    qt::DecodeInto(decoder, utf8, out);
    if (!decoder.hasError()) return true;
    WipeString(out);
    return false;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    QStringEncoder encoder(QStringConverter::Utf8, kStrict);
    const auto space = static_cast<std::size_t>(encoder.requiredSpace(view.size()));
    const std::size_t at = out.size();
    ResizeWiped(out, at + space);
    char* const start = out.data() + at;
    out.resize(static_cast<std::size_t>(encoder.appendToBuffer(start, view) - out.data()));
}

}  // namespace varnel::cli
