#pragma once
// Text files for the text area, by the rules of commands/textfiles.h, through
// the Windows API: read whole before anything changes, written through a
// temporary file in the same folder that is moved onto the file only when
// complete, so that a failed save leaves the file as it was.

#include <stdexcept>
#include <string>
#include <string_view>

namespace varnel::win32 {

// Why a file could not be read or written, as the error box says it
// (UTF-8): "“notes.txt” is not UTF-8 text.", and the system's reason when
// there is one.
class TextFileError : public std::runtime_error {
public:
    explicit TextFileError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// The text of the file at path, every line break ("\n", "\r\n" or "\r", as
// the commands split lines) made the "\r\n" that the text area shows as
// one. Throws TextFileError.
std::wstring ReadTextFile(const std::wstring& path);

// The text area's text as a saved file holds it: UTF-8, line breaks as the
// text area has them ("\r\n"). A lone surrogate becomes U+FFFD.
std::string TextFileBytes(std::wstring_view text);

// Writes bytes to path by the rules of platform/win32/replacefile.h: through
// a new file that takes its place; an existing file keeps its access list
// and attributes, a read-only one is refused; a new one takes its folder's
// access, or, if secret, access for the user alone. Throws TextFileError;
// the file is then as it was.
void WriteTextFile(const std::wstring& path, std::string_view bytes, bool secret);

}  // namespace varnel::win32
