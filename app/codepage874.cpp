#include "codepage874.h"

#include <QStringDecoder>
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
