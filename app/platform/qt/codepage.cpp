#include "platform/qt/codepage.h"

#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "commands/codepages.h"
#include "platform/qt/qtwipe.h"

namespace varnel::app {
namespace {

// Stateless: a text that ends in half a surrogate pair, or bytes that end in
// half a character, are an error, not a beginning that a next call would
// complete. ConvertInitialBom: a U+FEFF that starts the bytes is a character
// of the text like any other, not a byte order mark to skip (Qt's default):
// a line or piece that starts with one keeps it.
constexpr auto kStrict = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

const char* CheckedIcuName(unsigned codePage) {
    const char* const name = IcuName(codePage);
    if (name == nullptr) throw std::invalid_argument("The program does not offer " + DescribeCodePage(codePage));
    return name;
}

template <typename Converter>
Converter MakeConverter(unsigned codePage) {
    Converter converter(CheckedIcuName(codePage), kStrict);
    if (!converter.isValid()) throw std::runtime_error("This Qt has no converter for " + DescribeCodePage(codePage));
    return converter;
}

// Whether the code page has every character of part. What the encoder wrote
// is wiped: the part may be a secret. A new encoder each time: resetting
// one that has ICU behind it closes ICU's converter.
bool Encodes(unsigned codePage, QStringView part) {
    auto encoder = MakeConverter<QStringEncoder>(codePage);
    QByteArray bytes = encoder.encode(part);
    WipeBytes(bytes);
    return !encoder.hasError();
}

bool IsSurrogatePair(QStringView text, qsizetype at) noexcept {
    return at >= 0 && at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate();
}

// Below this many units the search looks at one character after another.
constexpr qsizetype kScanUnits = 64;

// Where the first character that the code page lacks starts; text holds one.
// The search halves the part that holds the character, then looks at each
// character of what is left: a text of megabytes costs about one more
// conversion. A cut never falls inside a surrogate pair, so each half reads
// as it does in the whole text.
qsizetype FirstUnrepresentable(unsigned codePage, QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (end - begin > kScanUnits) {
        qsizetype middle = begin + (end - begin) / 2;
        if (IsSurrogatePair(text, middle - 1)) ++middle;
        if (Encodes(codePage, text.sliced(begin, middle - begin)))
            begin = middle;
        else
            end = middle;
    }
    for (qsizetype at = begin; at < end;) {
        const qsizetype units = IsSurrogatePair(text, at) ? 2 : 1;
        if (!Encodes(codePage, text.sliced(at, units))) return at;
        at += units;
    }
    return begin;  // not reached: a part that does not convert holds such a character
}

bool IsUtf8Continuation(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

const char* IcuName(unsigned codePage) noexcept {
    // ICU's "windows-NNNN" names are its tables of Windows' own code pages;
    // its "cpNNNN" and "ibm-NNNN" names may be IBM's different tables (its
    // "CP874" is). tests/qt/tst_codepage.cpp compares each table, byte by
    // byte, with Microsoft's mapping tables as Python's codecs have them.
    switch (codePage) {
    case 874:
        return "windows-874";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case kUtf8CodePage:
        return "UTF-8";
    default:
        return nullptr;
    }
}

CodePageBytes ToCodePage(unsigned codePage, QStringView text) {
    auto encoder = MakeConverter<QStringEncoder>(codePage);
    CodePageBytes result{encoder.encode(text), std::nullopt};
    if (!encoder.hasError()) return result;
    WipeBytes(result.bytes);
    result.unrepresentableAt = FirstUnrepresentable(codePage, text);
    return result;
}

QString FromCodePage(unsigned codePage, QByteArrayView bytes) {
    auto decoder = MakeConverter<QStringDecoder>(codePage);
    return decoder.decode(bytes);
}

QtCodePage::QtCodePage(unsigned codePage) : ConvertingCodePage(codePage, codePage != kUtf8CodePage) {
    // Fails here, not at the first command, when Qt lacks the converter.
    MakeConverter<QStringEncoder>(codePage);
    LearnBytes();
}

std::optional<std::size_t> QtCodePage::Encode(std::u16string_view text, std::string& out) const {
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    auto encoder = MakeConverter<QStringEncoder>(Number());
    // Written straight into out, so that no other copy of the bytes is made.
    WipeString(out);
    out.resize(static_cast<std::size_t>(encoder.requiredSpace(view.size())));
    char* const start = out.data();
    out.resize(static_cast<std::size_t>(encoder.appendToBuffer(start, view) - start));
    if (!encoder.hasError()) return std::nullopt;

    WipeString(out);
    return static_cast<std::size_t>(FirstUnrepresentable(Number(), view));
}

void QtCodePage::Decode(std::string_view bytes, std::u16string& out) const {
    auto decoder = MakeConverter<QStringDecoder>(Number());
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    WipeString(out);
    out.resize(static_cast<std::size_t>(decoder.requiredSpace(view.size())));
    QChar* const start = reinterpret_cast<QChar*>(out.data());
    out.resize(static_cast<std::size_t>(decoder.appendToBuffer(start, view) - start));
}

std::unique_ptr<QtCodePage> MakeCodePage(std::string_view option) {
    const std::optional<unsigned> codePage = ParseCodePageOption(option);
    if (!codePage || IcuName(*codePage) == nullptr)
        throw std::invalid_argument("Unknown code page \"" + std::string(option) + "\": it is one of " +
                                    CodePageOptionHelp(false));
    return std::make_unique<QtCodePage>(*codePage);
}

PieceDecoder::PieceDecoder(unsigned codePage) : decoder_(MakeConverter<QStringDecoder>(codePage)) {}

PieceDecoder::~PieceDecoder() { Wipe(); }

void PieceDecoder::Wipe() noexcept {
    // Shrinking keeps the capacity and what lies in it: back to the largest
    // size, within the capacity, so that all of it is wiped.
    if (buffer_.isDetached()) buffer_.resize(used_);
    WipeText(buffer_);
    used_ = 0;
}

const QString& PieceDecoder::Decode(QByteArrayView bytes) {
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

bool MayCutBefore(unsigned codePage, std::string_view bytes, std::size_t at) noexcept {
    return codePage != kUtf8CodePage || at >= bytes.size() || !IsUtf8Continuation(bytes[at]);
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
