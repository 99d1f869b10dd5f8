#pragma once
// The code page that a command's bytes are in, as the front end's platform
// converts it. The commands judge decrypted lines and name characters
// through it, so that they agree, by construction, with the conversion that
// turned the window's text into the bytes that Encrypt was given.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/lines.h"

namespace varnel::app {

class CodePage {
public:
    virtual ~CodePage() = default;

    // The code page's number, as Windows numbers them (65001 for UTF-8):
    // messages name the code page by it (codepagetable.h).
    virtual unsigned Number() const noexcept = 0;

    // Converts a text to bytes, strictly: replaces out by the bytes, or, when
    // the code page cannot represent a character of the text, empties out
    // and gives the index of that character's first UTF-16 unit (the first
    // such character). out may hold a secret: nothing of it is left in
    // memory that the call frees.
    virtual std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const = 0;

    // Whether bytes convert to characters and back to the same bytes,
    // strictly, as the front end converts a text before Encrypt. Holds for
    // every line that Encrypt can be given.
    virtual bool IsText(std::string_view bytes) const noexcept = 0;

    // Whether bytes are text (IsText) of one line, without "\r" or "\n":
    // what every line that Encrypt is given decrypts to. A code page that
    // judges bytes one by one answers both questions in one pass.
    virtual bool IsLineText(std::string_view bytes) const noexcept {
        return FindLineBreak(bytes) == bytes.size() && IsText(bytes);
    }

    // The characters of bytes as code points, for naming a place in a line;
    // a byte that is no character of the code page becomes U+FFFD.
    virtual std::u32string Characters(std::string_view bytes) const = 0;
};

}  // namespace varnel::app
