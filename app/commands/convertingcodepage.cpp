#include "commands/convertingcodepage.h"

#include "cipher/wipe.h"

namespace varnel::app {
namespace {

// The longest character of any code page, in bytes: UTF-8's four.
constexpr std::size_t kLongestCharacter = 4;

bool IsHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The one code point that text is, if it is one (a surrogate pair counts as one).
std::optional<char32_t> SingleCodePoint(std::u16string_view text) noexcept {
    if (text.size() == 1 && !IsHighSurrogate(text[0]) && !IsLowSurrogate(text[0])) return text[0];
    if (text.size() == 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]))
        return 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
    return std::nullopt;
}

}  // namespace

void ConvertingCodePage::LearnBytes() {
    for (unsigned value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const std::optional<char32_t> character = OneCharacter(std::string_view(&byte, 1));
        byteIsText_[value] = character.has_value();
        byteCharacters_[value] = character.value_or(U'\uFFFD');
    }
}

bool ConvertingCodePage::RoundTrips(std::string_view bytes) const {
    std::u16string text;
    std::string back;
    const ScopeGuard wipe([&]() noexcept {
        WipeString(text);
        WipeString(back);
    });
    Decode(bytes, text);
    return !Encode(text, back) && back == bytes;
}

std::optional<char32_t> ConvertingCodePage::OneCharacter(std::string_view bytes) const {
    if (!RoundTrips(bytes)) return std::nullopt;
    std::u16string text;
    const ScopeGuard wipe([&]() noexcept { WipeString(text); });
    Decode(bytes, text);
    return SingleCodePoint(text);
}

bool ConvertingCodePage::IsText(std::string_view bytes) const noexcept {
    if (singleByte_) {
        for (const char c : bytes)
            if (!byteIsText_[static_cast<unsigned char>(c)]) return false;
        return true;
    }
    try {
        return RoundTrips(bytes);
    } catch (...) {
        // Only want of memory gets here; a line that cannot be judged is
        // asked about rather than passed.
        return false;
    }
}

std::u32string ConvertingCodePage::Characters(std::string_view bytes) const {
    std::u32string characters;
    characters.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const unsigned char first = static_cast<unsigned char>(bytes[at]);
        if (singleByte_ || byteIsText_[first]) {
            characters.push_back(byteCharacters_[first]);
            ++at;
            continue;
        }
        // The shortest run of bytes from here that is one character; a byte
        // that starts none is U+FFFD on its own.
        std::size_t length = 2;
        std::optional<char32_t> character;
        for (; length <= kLongestCharacter && at + length <= bytes.size(); ++length)
            if ((character = OneCharacter(bytes.substr(at, length)))) break;
        characters.push_back(character.value_or(U'\uFFFD'));
        at += character ? length : 1;
    }
    return characters;
}

}  // namespace varnel::app
