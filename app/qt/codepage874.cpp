#include "qt/codepage874.h"

#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>

#include "qt/qtwipe.h"
#include "cipher/wipe.h"

namespace varnel::app {
namespace {

void CheckValid(bool valid) {
    if (!valid) throw std::runtime_error("The Thai code page (874) is not available in this Qt");
}

// The index of the first character of text that does not come back from its
// bytes. Every representable character is one byte, so up to the first
// unrepresentable one text and round trip agree position by position.
qsizetype FirstMismatch(QStringView text, QStringView roundTrip) {
    const auto [textIt, roundTripIt] = std::mismatch(text.begin(), text.end(), roundTrip.begin(), roundTrip.end());
    return textIt - text.begin();
}

// Stateless: a text that ends in half a surrogate pair is an error, not a
// beginning that the next call would complete.
constexpr auto kStrict = QStringConverter::Flag::Stateless;

}  // namespace

CodePageBytes ToCodePage874(QStringView text) {
    QStringEncoder encoder(kCodePage874, kStrict);
    CheckValid(encoder.isValid());
    CodePageBytes result{encoder.encode(text), std::nullopt};
    if (!encoder.hasError()) return result;

    QString roundTrip = FromCodePage874(result.bytes);
    const ScopeGuard wipeRoundTrip([&roundTrip]() noexcept { WipeText(roundTrip); });
    WipeBytes(result.bytes);
    result.unrepresentableAt = std::min(FirstMismatch(text, roundTrip), text.size() - 1);
    return result;
}

QString FromCodePage874(QByteArrayView bytes) {
    QStringDecoder decoder(kCodePage874, kStrict);
    CheckValid(decoder.isValid());
    return decoder.decode(bytes);
}

CodePage874::CodePage874() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        QStringDecoder decoder(kCodePage874, kStrict);
        CheckValid(decoder.isValid());
        const QString character = decoder.decode(QByteArrayView(&c, 1));
        const bool decoded = !decoder.hasError() && character.size() == 1;
        characters_[byte] = decoded ? character[0].unicode() : U'\uFFFD';
        if (!decoded) continue;
        const CodePageBytes back = ToCodePage874(character);
        text_[byte] = !back.unrepresentableAt && back.bytes == QByteArray(1, c);
    }
}

std::optional<std::size_t> CodePage874::Encode(std::u16string_view text, std::string& out) const {
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    QStringEncoder encoder(kCodePage874, kStrict);
    CheckValid(encoder.isValid());
    // Written straight into out, so that no other copy of the bytes is made.
    WipeString(out);
    out.resize(static_cast<std::size_t>(encoder.requiredSpace(view.size())));
    char* const start = out.data();
    out.resize(static_cast<std::size_t>(encoder.appendToBuffer(start, view) - start));
    if (!encoder.hasError()) return std::nullopt;

    WipeString(out);
    return static_cast<std::size_t>(ToCodePage874(view).unrepresentableAt.value_or(0));
}

bool CodePage874::IsText(std::string_view bytes) const noexcept {
    for (const char c : bytes)
        if (!text_[static_cast<unsigned char>(c)]) return false;
    return true;
}

std::u32string CodePage874::Characters(std::string_view bytes) const {
    std::u32string characters(bytes.size(), U'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) characters[i] = characters_[static_cast<unsigned char>(bytes[i])];
    return characters;
}

PieceDecoder874::PieceDecoder874() : decoder_(kCodePage874, kStrict) { CheckValid(decoder_.isValid()); }

PieceDecoder874::~PieceDecoder874() { Wipe(); }

void PieceDecoder874::Wipe() noexcept {
    // Shrinking keeps the capacity and what lies in it: back to the largest
    // size, within the capacity, so that all of it is wiped.
    if (buffer_.isDetached()) buffer_.resize(used_);
    WipeText(buffer_);
    used_ = 0;
}

const QString& PieceDecoder874::Decode(QByteArrayView bytes) {
    // Within its capacity the buffer is reused and the text that was there
    // overwritten; before it grows, it is wiped (or, when something else
    // shares it, let go).
    const qsizetype space = decoder_.requiredSpace(bytes.size());
    if (!buffer_.isDetached() || buffer_.capacity() < space) Wipe();
    buffer_.resize(space);
    used_ = std::max(used_, space);
    QChar* const start = buffer_.data();
    buffer_.truncate(decoder_.appendToBuffer(start, bytes) - start);
    return buffer_;
}

std::size_t LineNumberAt(QStringView text, qsizetype at) {
    std::size_t line = 1;
    for (qsizetype i = 0; i < at && i < text.size(); ++i) {
        const QChar c = text[i];
        const bool crBeforeLf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if ((c == u'\n' || c == u'\r') && !crBeforeLf) ++line;
    }
    return line;
}

}  // namespace varnel::app
