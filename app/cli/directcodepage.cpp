#include "cli/directcodepage.h"

#include <cstring>

#include "cli/unicode.h"
#include "commands/codepages.h"

namespace varnel::cli {
namespace {

bool IsSingleByte(unsigned codePage) noexcept { return codePage == 874 || (codePage >= 1250 && codePage <= 1258); }

bool IsSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The text of bytes as the decoder and AppendUtf8 give it.
std::string PlatformUtf8(CodePageDecoder& decoder, std::string_view bytes) {
    std::u16string wide;
    decoder.Decode(bytes, wide);
    std::string utf8;
    AppendUtf8(wide, utf8);
    return utf8;
}

}  // namespace

std::unique_ptr<DirectCodePage> DirectCodePage::Make(const app::CodePage& codePage, CodePageDecoder& decoder) {
    if (!IsSingleByte(codePage.Number())) return nullptr;
    auto direct = std::make_unique<DirectCodePage>();
    if (!direct->Build(codePage, decoder)) return nullptr;
    return direct;
}

// Each byte's character from the decoder, and back through the code page:
// a character goes into the table of bytes only when the code page turns it
// into that byte again. U+FEFF stays out, as UTF-8 converters treat it at the
// start of a text in their own ways; a piece that holds it goes the platform's
// way.
bool DirectCodePage::Build(const app::CodePage& codePage, CodePageDecoder& decoder) {
    bytes_.fill(kNoByte);
    std::string encoded;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        std::u16string wide;
        decoder.Decode(one, wide);
        std::string utf8;
        AppendUtf8(wide, utf8);
        if (utf8.empty() || utf8.size() > 3) return false;
        std::memcpy(utf8_[byte].data(), utf8.data(), utf8.size());
        utf8_[byte][3] = static_cast<char>(utf8.size());
        if (wide.size() != 1 || IsSurrogate(wide[0]) || wide[0] == u'\uFEFF') continue;
        if (!codePage.Encode(wide, encoded) && encoded == one) bytes_[wide[0]] = static_cast<std::uint16_t>(byte);
    }
    // ASCII is the same bytes in UTF-8 and the code page: the command takes
    // an ASCII piece as it is.
    for (unsigned c = 0; c < 0x80; ++c)
        if (bytes_[c] != c || utf8_[c][3] != 1 || utf8_[c][0] != static_cast<char>(c)) return false;
    return DecodesByteByByte(decoder) && EncodesCharacterByCharacter(codePage);
}

// Every pair of bytes in one text, decoded at once, gives what the table
// gives byte by byte: the decoder composes no character of two bytes.
bool DirectCodePage::DecodesByteByByte(CodePageDecoder& decoder) const {
    std::string pairs;
    pairs.reserve(2 * 256 * 256);
    for (unsigned first = 0; first < 256; ++first)
        for (unsigned second = 0; second < 256; ++second) {
            pairs += static_cast<char>(first);
            pairs += static_cast<char>(second);
        }
    std::string direct(DecodedRoom(pairs.size()), '\0');
    direct.resize(Decode(pairs, direct.data()));
    return PlatformUtf8(decoder, pairs) == direct;
}

// Every pair of the table's characters in one text, encoded at once, gives
// what the table gives character by character.
bool DirectCodePage::EncodesCharacterByCharacter(const app::CodePage& codePage) const {
    std::u16string characters;
    std::string expected;
    for (std::size_t c = 0; c < bytes_.size(); ++c)
        if (bytes_[c] != kNoByte) characters += static_cast<char16_t>(c);
    std::u16string pairs;
    pairs.reserve(2 * characters.size() * characters.size());
    for (const char16_t first : characters)
        for (const char16_t second : characters) {
            pairs += first;
            pairs += second;
            expected += static_cast<char>(bytes_[first]);
            expected += static_cast<char>(bytes_[second]);
        }
    std::string encoded;
    return !codePage.Encode(pairs, encoded) && encoded == expected;
}

std::optional<std::size_t> DirectCodePage::Encode(std::string_view utf8, char* const out) const noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = in + utf8.size();
    char* to = out;
    while (in < end) {
        const unsigned char lead = *in;
        if (lead < 0x80) {
            // ASCII, and often more of it (the Latin words, the blanks
            // between the words of any script): eight bytes at a time.
            std::uint64_t eight;
            if (end - in >= 8 && (std::memcpy(&eight, in, 8), (eight & 0x8080808080808080u) == 0)) {
                std::memcpy(to, in, 8);
                in += 8;
                to += 8;
            } else {
                *to++ = static_cast<char>(lead);
                ++in;
            }
            continue;
        }
        // Three bytes (Thai and most other scripts above U+07FF) or two:
        // every character of a single-byte code page is in the Basic
        // Multilingual Plane. An overlong form, a surrogate and anything
        // else that is not UTF-8 finds no byte.
        char32_t c;
        std::ptrdiff_t length;
        if ((lead & 0xF0) == 0xE0 && end - in >= 3 && IsContinuation(in[1]) && IsContinuation(in[2])) {
            c = char32_t(lead & 0x0F) << 12 | char32_t(in[1] & 0x3F) << 6 | (in[2] & 0x3F);
            if (c < 0x800) return std::nullopt;
            length = 3;
        } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && IsContinuation(in[1])) {
            c = char32_t(lead & 0x1F) << 6 | (in[1] & 0x3F);
            length = 2;
        } else {
            return std::nullopt;
        }
        const std::uint16_t byte = bytes_[c];
        if (byte == kNoByte) return std::nullopt;
        *to++ = static_cast<char>(byte);
        in += length;
    }
    return static_cast<std::size_t>(to - out);
}

std::size_t DirectCodePage::Decode(std::string_view bytes, char* const out) const noexcept {
    // Each copy writes four bytes, the character's and one beyond it that the
    // next overwrites: DecodedRoom leaves room for the last one's.
    char* to = out;
    for (const char byte : bytes) {
        const std::array<char, 4>& character = utf8_[static_cast<unsigned char>(byte)];
        std::memcpy(to, character.data(), 4);
        to += character[3];
    }
    return static_cast<std::size_t>(to - out);
}

}  // namespace varnel::cli
