#pragma once
// How the commands split a text into lines, the same for bytes and for the
// window's UTF-16 text: at "\n", "\r\n" or "\r", each break kept with the line
// before it. Also where a character sits in a text, counted the same way.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace varnel::app {

template <typename Char>
struct Line {
    std::basic_string_view<Char> content;
    std::basic_string_view<Char> lineBreak;  // "" after the last line
};

// The index of the first "\r" or "\n" in text, or text.size(). A plain
// scan: find_first_of asks, character by character, whether the character
// is in the set, a call each, which took a third of the time of decrypting
// short lines.
template <typename Char>
std::size_t FindLineBreak(std::basic_string_view<Char> text) noexcept {
    const auto isBreak = [](Char c) { return c == Char('\r') || c == Char('\n'); };
    return static_cast<std::size_t>(std::find_if(text.begin(), text.end(), isBreak) - text.begin());
}

// Splits off the first line of rest.
template <typename Char>
Line<Char> TakeLine(std::basic_string_view<Char>& rest) noexcept {
    const std::size_t end = FindLineBreak(rest);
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

// The 1-based number of the line that holds text[at].
template <typename Char>
std::size_t LineNumberAt(std::basic_string_view<Char> text, std::size_t at) noexcept {
    std::size_t number = 1;
    for (std::basic_string_view<Char> rest = text.substr(0, at); !rest.empty();)
        if (!TakeLine(rest).lineBreak.empty()) ++number;
    return number;
}

}  // namespace varnel::app
