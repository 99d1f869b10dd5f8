#pragma once
// A code page on the two conversions of a platform: a strict encode and a
// decode. Everything else is made here once for every platform and code
// page: where the first character that the code page lacks lies, and the
// judgement of bytes the way the window converts them (bytes are text when
// the characters that the window shows for them convert back to the same
// bytes, strictly, as the text is converted before Encrypt).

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
    std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const final;
    bool IsText(std::string_view bytes) const noexcept final;
    bool IsLineText(std::string_view bytes) const noexcept final;
    std::u32string Characters(std::string_view bytes) const final;

    // Replaces out by the characters that the window shows for bytes:
    // leniently, a byte that is no character becoming some replacement
    // character. out may hold plaintext: within its capacity it is
    // overwritten in place, beyond it wiped before it is let go.
    virtual void Decode(std::string_view bytes, std::u16string& out) const = 0;

protected:
    // singleByte: whether every character of the code page is one byte.
    ConvertingCodePage(unsigned number, bool singleByte) noexcept : number_(number), singleByte_(singleByte) {}

    // Converts a whole text to bytes, strictly (no look-alike, no default
    // character): replaces out by the bytes and gives true, or gives false
    // when the code page lacks a character of the text. out may hold a
    // secret: wiped before it grows, and the bytes written straight into it.
    virtual bool EncodeWhole(std::u16string_view text, std::string& out) const = 0;

    // Asks the conversions once about each of the 256 bytes alone and keeps
    // the answers: for a single-byte code page that judges every line as
    // fast as it can be read. The constructor of the class that gives the
    // conversions calls it last.
    void LearnBytes();

private:
    // Where the first character that the code page lacks starts; text holds one.
    std::size_t FirstUnrepresentable(std::u16string_view text) const;
    // Whether the bytes convert both ways to themselves; throws only for want
    // of memory.
    bool RoundTrips(std::string_view bytes) const;
    // The character that bytes are on their own, if they are one.
    std::optional<char32_t> OneCharacter(std::string_view bytes) const;

    unsigned number_;
    bool singleByte_;
    // Each byte's character when the byte alone is a text, else U+FFFD.
    std::array<char32_t, 256> byteCharacters_{};
    // 1 for each byte that is a text alone, else 0; and the same with the
    // line breaks at 0.
    std::array<unsigned char, 256> byteIsText_{};
    std::array<unsigned char, 256> byteIsLineText_{};
};

}  // namespace varnel::app
