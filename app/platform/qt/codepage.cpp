#include "platform/qt/codepage.h"

#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "commands/codepagetable.h"
#include "platform/qt/qtwipe.h"

namespace varnel::qt {
namespace {

// Stateless: a text that ends in half a surrogate pair, or bytes that end in
// half a character, are an error, not a beginning that a next call would
// complete. ConvertInitialBom: a U+FEFF that starts the bytes is a character
// of the text like any other, not a byte order mark to skip (Qt's default):
// a line or piece that starts with one keeps it.
constexpr auto kStrict = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

const char* CheckedIcuName(unsigned codePage) {
    const char* const name = IcuName(codePage);
    if (name == nullptr) throw std::invalid_argument("The program does not offer " + app::DescribeCodePage(codePage));
    return name;
}

template <typename Converter>
Converter MakeConverter(unsigned codePage) {
    Converter converter(CheckedIcuName(codePage), kStrict);
    if (!converter.isValid())
        throw std::runtime_error("This Qt has no converter for " + app::DescribeCodePage(codePage));
    return converter;
}

bool IsUtf8Continuation(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

const char* IcuName(unsigned codePage) noexcept {
    // ICU's "windows-NNNN" names are its tables of Windows' own code pages;
    // its "cpNNNN" and "ibm-NNNN" names may be IBM's different tables (its
    // "CP874" is). tests/qt/codepage_test.cpp compares each table, byte by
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
    case app::kUtf8CodePage:
        return "UTF-8";
    default:
        return nullptr;
    }
}

QtCodePage::QtCodePage(unsigned codePage) : ConvertingCodePage(codePage, codePage != app::kUtf8CodePage) {
    // Fails here, not at the first command, when Qt lacks the converter.
    MakeConverter<QStringEncoder>(codePage);
    LearnBytes();
}

// A new encoder each time: resetting one that has ICU behind it closes
// ICU's converter.
bool QtCodePage::EncodeWhole(std::u16string_view text, std::string& out) const {
    const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
    auto encoder = MakeConverter<QStringEncoder>(Number());
    // Written straight into out, so that no other copy of the bytes is made.
    WipeString(out);
    out.resize(static_cast<std::size_t>(encoder.requiredSpace(view.size())));
    char* const start = out.data();
    out.resize(static_cast<std::size_t>(encoder.appendToBuffer(start, view) - start));
    return !encoder.hasError();
}

void DecodeInto(QStringDecoder& decoder, std::string_view bytes, std::u16string& out) {
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto space = static_cast<std::size_t>(decoder.requiredSpace(view.size()));
    if (space > out.capacity()) WipeString(out);
    out.resize(space);
    QChar* const start = reinterpret_cast<QChar*>(out.data());
    out.resize(static_cast<std::size_t>(decoder.appendToBuffer(start, view) - start));
}

void QtCodePage::Decode(std::string_view bytes, std::u16string& out) const {
    auto decoder = MakeConverter<QStringDecoder>(Number());
    DecodeInto(decoder, bytes, out);
}

std::unique_ptr<QtCodePage> MakeCodePage(std::string_view option) {
    const std::optional<unsigned> codePage = app::ParseCodePageOption(option);
    if (!codePage || IcuName(*codePage) == nullptr)
        throw std::invalid_argument("Unknown code page \"" + std::string(option) + "\": it is one of " +
                                    app::CodePageOptionHelp(false));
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
    return codePage != app::kUtf8CodePage || at >= bytes.size() || !IsUtf8Continuation(bytes[at]);
}

}  // namespace varnel::qt
