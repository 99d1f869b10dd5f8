#include "cli/controlcharacters.h"

#include <cstdint>
#include <cstdio>

#include "cipher/wipe.h"

namespace varnel::cli {
namespace {

// One character of UTF-8 text, or one stray byte: length 1 and no code
// point.
struct Character {
    std::size_t length;
    char32_t codePoint;
    bool stray;
};

// The well-formed UTF-8 character that starts text (not empty): no
// overlong form, surrogate or code point above U+10FFFF.
Character NextCharacter(std::string_view text) noexcept {
    const auto byte = [&text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {1, lead, false};
    const Character stray{1, 0, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return stray;
    }
    if (text.size() < length) return stray;
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0u) != 0x80u) return stray;
        codePoint = (codePoint << 6) | (byte(at) & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return stray;
    return {length, codePoint, false};
}

bool IsLineBreakOrTab(char32_t codePoint) noexcept {
    return codePoint == U'\t' || codePoint == U'\n' || codePoint == U'\r';
}

bool IsControl(char32_t codePoint) noexcept { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

// What cat -v makes of one byte value: ^X for a control, M- before the low
// seven bits' form for one above 0x7F.
void AppendCaretForm(std::uint8_t value, std::string& out) {
    if (value >= 0x80) {
        out += "M-";
        value &= 0x7Fu;
    }
    if (value < 0x20) {
        out += '^';
        out += static_cast<char>(value + 0x40);
    } else if (value == 0x7F) {
        out += "^?";
    } else {
        out += static_cast<char>(value);
    }
}

std::size_t CaretFormLength(std::uint8_t value) noexcept {
    const std::uint8_t low = value & 0x7Fu;
    return (value >= 0x80 ? 2 : 0) + (low < 0x20 || low == 0x7F ? 2 : 1);
}

// Calls show(same, -1) for each run of text that is shown as it is, and
// show({}, value) for each control character or stray byte, the value
// that cat -v's form is made from.
template <typename Show>
void ForEachShown(std::string_view text, Show show) {
    while (!text.empty()) {
        std::size_t same = 0;
        int caret = -1;
        while (same < text.size()) {
            const Character character = NextCharacter(text.substr(same));
            if (character.stray)
                caret = static_cast<std::uint8_t>(text[same]);
            else if (IsControl(character.codePoint) && !IsLineBreakOrTab(character.codePoint))
                caret = static_cast<int>(character.codePoint);
            if (caret >= 0) break;
            same += character.length;
        }
        if (same > 0) show(text.substr(0, same), -1);
        if (caret < 0) return;
        show(std::string_view(), caret);
        text.remove_prefix(same + NextCharacter(text.substr(same)).length);
    }
}

}  // namespace

bool HoldsControls(std::string_view text) noexcept {
    while (!text.empty()) {
        const Character character = NextCharacter(text);
        if (character.stray || (IsControl(character.codePoint) && !IsLineBreakOrTab(character.codePoint))) return true;
        text.remove_prefix(character.length);
    }
    return false;
}

void AppendVisible(std::string_view text, std::string& out) {
    // Measured first, so that out grows once, by what it needs.
    std::size_t room = 0;
    ForEachShown(text, [&room](std::string_view same, int caret) {
        room += caret < 0 ? same.size() : CaretFormLength(static_cast<std::uint8_t>(caret));
    });
    ReserveWiped(out, out.size() + room);
    ForEachShown(text, [&out](std::string_view same, int caret) {
        if (caret < 0)
            out.append(same);
        else
            AppendCaretForm(static_cast<std::uint8_t>(caret), out);
    });
}

std::string WithControlsAsCodes(std::string_view text) {
    std::string shown;
    while (!text.empty()) {
        const Character character = NextCharacter(text);
        char code[16];
        if (character.stray)
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(text.front())));
        else if (IsControl(character.codePoint))
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character.codePoint));
        else
            code[0] = '\0';
        shown += code[0] != '\0' ? std::string_view(code) : text.substr(0, character.length);
        text.remove_prefix(character.length);
    }
    return shown;
}

}  // namespace varnel::cli
