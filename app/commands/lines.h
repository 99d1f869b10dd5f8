#pragma once
// How the commands split a text into lines, the same for bytes and for the
// window's UTF-16 text: at "\n", "\r\n" or "\r", each break kept with the line
// before it. Also where a character sits in a text, counted the same way.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varnel::app {

template <typename Char>
struct Line {
    std::basic_string_view<Char> content;
    std::basic_string_view<Char> lineBreak;  // "" after the last line
};

// Bytes: where the first "\r" or "\n" among eight bytes read as one
// little-endian word lies (0 to 7), or 8 when there is none. A byte equal to
// a break becomes zero after the XOR; (v - 0x01..) & ~v & 0x80.. sets the top
// bit of every zero byte and, through the borrow, perhaps of bytes above
// one, never below: the lowest set bit is exact.
inline std::size_t LineBreakInWord(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
    const std::uint64_t cr = word ^ (kOnes * '\r'), lf = word ^ (kOnes * '\n');
    const std::uint64_t zeros = ((cr - kOnes) & ~cr & kTops) | ((lf - kOnes) & ~lf & kTops);
    return zeros == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
}

// The index of the first "\r" or "\n" in text, or text.size(). A plain
// scan: find_first_of asks, character by character, whether the character
// is in the set, a call each, which took a third of the time of decrypting
// short lines. Bytes go eight at a time, which halved the splitting of
// lines of 60 bytes.
template <typename Char>
std::size_t FindLineBreak(std::basic_string_view<Char> text) noexcept {
    std::size_t at = 0;
    if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (const std::size_t found = LineBreakInWord(word); found < 8) return at + found;
        }
    }
    const auto isBreak = [](Char c) { return c == Char('\r') || c == Char('\n'); };
    return static_cast<std::size_t>(std::find_if(text.begin() + at, text.end(), isBreak) - text.begin());
}

// Splits off the first line of rest, whose content ends at end: where
// rest's first break starts, or rest.size() when it has none.
template <typename Char>
Line<Char> TakeLineEndingAt(std::basic_string_view<Char>& rest, std::size_t end) noexcept {
    if (end == rest.size()) {
        Line<Char> line{rest, {}};
        rest = {};
        return line;
    }
    const bool crlf = rest[end] == Char('\r') && end + 1 < rest.size() && rest[end + 1] == Char('\n');
    const std::size_t breakLength = crlf ? 2 : 1;
    Line<Char> line{rest.substr(0, end), rest.substr(end, breakLength)};
    rest.remove_prefix(end + breakLength);
    return line;
}

// Splits off the first line of rest.
template <typename Char>
Line<Char> TakeLine(std::basic_string_view<Char>& rest) noexcept {
    return TakeLineEndingAt(rest, FindLineBreak(rest));
}

// The 1-based number of the line that holds text[at].
template <typename Char>
std::size_t LineNumberAt(std::basic_string_view<Char> text, std::size_t at) noexcept {
    std::size_t number = 1;
    for (std::basic_string_view<Char> rest = text.substr(0, at); !rest.empty();)
        if (!TakeLine(rest).lineBreak.empty()) ++number;
    return number;
}

}  // namespace varnel::app
