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
    // Without flags, as an edit control gets its text.
    void Decode(std::string_view bytes, std::u16string& out) const override;

protected:
    // Strict: no look-alike ("e" for "é") and no default character.
    bool EncodeWhole(std::u16string_view text, std::string& out) const override;
};

// A code page as the window judges decrypted bytes: text in the code page
// that an edit control can hold, so without a NUL, which would end the text
// handed to it. A decrypted line with a NUL is then asked about before
// anything changes, as a line that is no text is. Encrypt and the
// command-line program, which keeps such lines whole, use the code page
// itself.
class ShowableCodePage final : public app::CodePage {
public:
    explicit ShowableCodePage(const app::CodePage& codePage) noexcept : codePage_(codePage) {}
    unsigned Number() const noexcept override { return codePage_.Number(); }
    std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const override {
        return codePage_.Encode(text, out);
    }
    bool IsText(std::string_view bytes) const noexcept override {
        return bytes.find('\0') == std::string_view::npos && codePage_.IsText(bytes);
    }
    std::u32string Characters(std::string_view bytes) const override { return codePage_.Characters(bytes); }

private:
    const app::CodePage& codePage_;
};

// The code page that an option names (system, 874, 1250..1258, utf-8, or a
// double-byte one, 932, 936, 949 or 950), for a window or a program without
// one. Throws std::invalid_argument, saying what the option takes, for any
// other text, std::runtime_error when Windows lacks the code page.
std::unique_ptr<WinCodePage> MakeCodePage(std::string_view option);

}  // namespace varnel::win32
