#pragma once
// A code page that judges bytes the way the window converts them: bytes are
// text when the characters that the window shows for them convert back to
// the same bytes, strictly, as the text is converted before Encrypt. The
// front ends give the two conversions of their platform; the judgement is
// made here once for every platform and code page.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/codepage.h"

namespace varnel::app {

class ConvertingCodePage : public CodePage {
public:
    unsigned Number() const noexcept final { return number_; }
    bool IsText(std::string_view bytes) const noexcept final;
    std::u32string Characters(std::string_view bytes) const final;

protected:
    // singleByte: whether every character of the code page is one byte.
    ConvertingCodePage(unsigned number, bool singleByte) noexcept : number_(number), singleByte_(singleByte) {}

    // Bytes to the characters that the window shows for them: leniently, a
    // byte that is no character becoming some replacement character. out may
    // hold a secret: nothing of it is left in memory that the call frees.
    virtual void Decode(std::string_view bytes, std::u16string& out) const = 0;

    // Asks the conversions once about each of the 256 bytes alone and keeps
    // the answers: for a single-byte code page that judges every line as
    // fast as it can be read. The constructor of the class that gives the
    // conversions calls it last.
    void LearnBytes();

private:
    // Whether the bytes convert both ways to themselves; throws only for want
    // of memory.
    bool RoundTrips(std::string_view bytes) const;
    // The character that bytes are on their own, if they are one.
    std::optional<char32_t> OneCharacter(std::string_view bytes) const;

    unsigned number_;
    bool singleByte_;
    // Each byte's character when the byte alone is a text, else U+FFFD.
    std::array<char32_t, 256> byteCharacters_{};
    std::array<bool, 256> byteIsText_{};
};

}  // namespace varnel::app
