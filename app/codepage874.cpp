#include "codepage874.h"

#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>

#include "qtwipe.h"

namespace varnel::app {
namespace {

void CheckValid(bool valid) {
    if (!valid) throw std::runtime_error("The Thai code page (874) is not available in this Qt");
}

// The index of the first character of text that does not come back from its
// bytes. Every representable character is one byte, so up to the first
// unrepresentable one text and round trip agree position by position.
qsizetype FirstMismatch(QStringView text, QStringView roundTrip) {
    const auto [textIt, roundTripIt] =
        std::mismatch(text.begin(), text.end(), roundTrip.begin(), roundTrip.end());
    return textIt - text.begin();
}

}  // namespace

CodePageBytes ToCodePage874(QStringView text) {
    QStringEncoder encoder(kCodePage874);
    CheckValid(encoder.isValid());
    CodePageBytes result{encoder.encode(text), std::nullopt};
    if (!encoder.hasError()) return result;

    QString roundTrip = FromCodePage874(result.bytes);
    WipeTextOnExit wipeRoundTrip(roundTrip);
    WipeBytes(result.bytes);
    result.unrepresentableAt = std::min(FirstMismatch(text, roundTrip), text.size() - 1);
    return result;
}

QString FromCodePage874(QByteArrayView bytes) {
    QStringDecoder decoder(kCodePage874);
    CheckValid(decoder.isValid());
    return decoder.decode(bytes);
}

PieceDecoder874::PieceDecoder874() : decoder_(kCodePage874) { CheckValid(decoder_.isValid()); }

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
