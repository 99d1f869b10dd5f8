#pragma once
// Text of the edit controls (UTF-16) to and from bytes in the program's code
// page, Windows Thai 874, always with that code page named explicitly: the
// system's ANSI code page may be another one.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/codepage.h"

namespace varnel::win32 {

inline constexpr unsigned kCodePage = 874;

// Bytes of code page 874 as text for an edit control. Every byte maps to one
// character. An edit control cannot hold a NUL, and a NUL would end the text
// that is handed to it, so a line is cut at its first NUL byte: the rest of
// that line is lost, the lines below it are not.
std::wstring BytesToEditText874(std::string_view bytes);

// The code page for the commands, as the Windows API converts it. Encode is
// the conversion of the key and the text before a command, so a line that
// Encrypt was given is text here by construction. Every text byte is one
// character, so Windows is asked once for each of the 256 bytes and the
// answers are kept: a decrypted line is judged as fast as it can be read.
class CodePage874 final : public app::CodePage {
public:
    // Throws std::runtime_error when Windows has no code page 874.
    CodePage874();
    // Strict: no look-alike ("e" for "é") and no default character.
    std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const override;
    bool IsText(std::string_view bytes) const noexcept override;
    std::u32string Characters(std::string_view bytes) const override;

private:
    std::array<bool, 256> text_{};
    std::array<char32_t, 256> characters_{};
};

}  // namespace varnel::win32
