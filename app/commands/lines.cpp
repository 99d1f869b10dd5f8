/*
 * Reads one character of UTF-16 text, giving a lone surrogate as its own value.
 */
#include "commands/lines.h"

namespace varnel::app {

char32_t CodePointAt(std::u16string_view text, std::size_t at) noexcept {
    const char16_t unit = text[at];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (!high || at + 1 >= text.size()) return unit;
    const char16_t next = text[at + 1];
    if (next < 0xDC00 || next > 0xDFFF) return unit;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    return 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{next} - 0xDC00);
}

}  // namespace varnel::app
