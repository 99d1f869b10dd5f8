#pragma once
// The windows' text is UTF-16: a character outside the Basic Multilingual
// Plane is a surrogate pair, and a lone surrogate is a unit that stands for
// itself. Every layer reads surrogates through these.

#include <cstddef>
#include <string_view>

namespace varnel::app {

constexpr bool IsHighSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whether text[at] and text[at + 1] are one character.
constexpr bool IsSurrogatePair(std::u16string_view text, std::size_t at) noexcept {
    return at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1]);
}

// The character that starts at text[at]: a surrogate pair is one character,
// a lone surrogate stands for itself.
constexpr char32_t CodePointAt(std::u16string_view text, std::size_t at) noexcept {
    if (!IsSurrogatePair(text, at)) return text[at];
    return 0x10000 + ((char32_t{text[at]} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00);
}

}  // namespace varnel::app
