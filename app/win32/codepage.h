#pragma once
// Text of the edit controls (UTF-16) to and from bytes in a code page, as
// the Windows API converts them, always with the code page named
// explicitly: the system's ANSI code page (GetACP) at first, or another one
// that the user chose.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/convertingcodepage.h"

namespace varnel::win32 {

// The system's ANSI code page, which earlier versions used for the key and
// the text: 874 on a Thai system, 1252 on a Western one, 932 on a Japanese
// one, 65001 where the system uses UTF-8.
unsigned SystemCodePage() noexcept;

// Bytes of the code page as text for an edit control, as the window shows
// them: a byte that is no character becomes the code page's default
// character. An edit control cannot hold a NUL, and a NUL would end the text
// that is handed to it, so a line is cut at its first NUL byte: the rest of
// that line is lost, the lines below it are not.
std::wstring BytesToEditText(unsigned codePage, std::string_view bytes);

// A code page for the commands, as the Windows API converts it. Encode is
// the conversion of the key and the text before a command, so a line that
// Encrypt was given is text here by construction.
class WinCodePage final : public app::ConvertingCodePage {
public:
    // Throws std::runtime_error when Windows does not have the code page.
    explicit WinCodePage(unsigned codePage);
    // Strict: no look-alike ("e" for "é") and no default character.
    std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const override;

protected:
    void Decode(std::string_view bytes, std::u16string& out) const override;
};

// The code page that an option names (system, 874, 1250..1258, utf-8, or a
// double-byte one, 932, 936, 949 or 950), for a window or a program without
// one. Throws std::invalid_argument, saying what the option takes, for any
// other text, std::runtime_error when Windows lacks the code page.
std::unique_ptr<WinCodePage> MakeCodePage(std::string_view option);

}  // namespace varnel::win32
