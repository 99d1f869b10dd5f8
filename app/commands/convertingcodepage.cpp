#include "commands/convertingcodepage.h"

#include "cipher/wipe.h"
#include "commands/utf16.h"

namespace varnel::app {
namespace {

// The longest character of any code page, in bytes: UTF-8's four.
constexpr std::size_t kLongestCharacter = 4;

// Below this many units the search looks at one character after another.
constexpr std::size_t kScanUnits = 64;

// The one code point that text is, if it is one (a surrogate pair counts as one).
std::optional<char32_t> SingleCodePoint(std::u16string_view text) noexcept {
    if (text.size() == 1 && !IsSurrogate(text[0])) return text[0];
    if (text.size() == 2 && IsSurrogatePair(text, 0)) return CodePointAt(text, 0);
    return std::nullopt;
}

// Whether the table marks every byte. Eight bytes' marks are ANDed before
// one test: a test for each byte made judging a decrypted text cost as much
// as converting it.
bool AllMarked(const std::array<unsigned char, 256>& marks, std::string_view bytes) noexcept {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, in += 8)
        if ((marks[in[0]] & marks[in[1]] & marks[in[2]] & marks[in[3]] & marks[in[4]] & marks[in[5]] & marks[in[6]] &
             marks[in[7]]) == 0)
            return false;
    unsigned char all = 1;
    for (; left > 0; --left, ++in) all &= marks[*in];
    return all != 0;
}

}  // namespace

std::optional<std::size_t> ConvertingCodePage::Encode(std::u16string_view text, std::string& out) const {
    if (EncodeWhole(text, out)) return std::nullopt;
    WipeString(out);
    return FirstUnrepresentable(text);
}

// A platform says only whether a whole text converts, so the search halves
// the part that holds the character, then looks at each character of what is
// left: a text of megabytes, on one line or many, costs about one more
// conversion, not a call for every character. A cut never falls inside a
// surrogate pair, so each half reads as it does in the whole text.
std::size_t ConvertingCodePage::FirstUnrepresentable(std::u16string_view text) const {
    // What the parts convert to may be a secret.
    std::string bytes;
    const ScopeGuard wipe([&bytes]() noexcept { WipeString(bytes); });
    const auto converts = [&](std::size_t at, std::size_t units) { return EncodeWhole(text.substr(at, units), bytes); };
    // Everything before begin converts; the character lies in [begin, end).
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (end - begin > kScanUnits) {
        std::size_t middle = begin + (end - begin) / 2;
        if (IsSurrogatePair(text, middle - 1)) ++middle;
        if (converts(begin, middle - begin))
            begin = middle;
        else
            end = middle;
    }
    for (std::size_t at = begin; at < end;) {
        const std::size_t units = IsSurrogatePair(text, at) ? 2 : 1;
        if (!converts(at, units)) return at;
        at += units;
    }
    return begin;  // not reached: a part that does not convert holds such a character
}

void ConvertingCodePage::LearnBytes() {
    for (unsigned value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const std::optional<char32_t> character = OneCharacter(std::string_view(&byte, 1));
        byteIsText_[value] = character.has_value() ? 1 : 0;
        byteIsLineText_[value] = value == '\r' || value == '\n' ? 0 : byteIsText_[value];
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
    return EncodeWhole(text, back) && back == bytes;
}

std::optional<char32_t> ConvertingCodePage::OneCharacter(std::string_view bytes) const {
    if (!RoundTrips(bytes)) return std::nullopt;
    std::u16string text;
    const ScopeGuard wipe([&]() noexcept { WipeString(text); });
    Decode(bytes, text);
    return SingleCodePoint(text);
}

bool ConvertingCodePage::IsText(std::string_view bytes) const noexcept {
    if (singleByte_) return AllMarked(byteIsText_, bytes);
    try {
        return RoundTrips(bytes);
    } catch (...) {
        // Only want of memory gets here; a line that cannot be judged is
        // asked about rather than passed.
        return false;
    }
}

bool ConvertingCodePage::IsLineText(std::string_view bytes) const noexcept {
    if (singleByte_) return AllMarked(byteIsLineText_, bytes);
    return CodePage::IsLineText(bytes);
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
