#pragma once
// What every window takes for a text file that it opens or saves: UTF-8, as
// varnel-cli reads it, without NUL characters and at most kMaxTextFileBytes
// long; a byte order mark at the start is the file's signature, not its
// text. Each window
// reads, decodes and writes with its platform's own calls.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::app {

// The largest file that the text area opens.
inline constexpr std::int64_t kMaxTextFileBytes = std::int64_t{256} << 20;

// Why a file was refused (texts::TextFileMessage says it).
enum class TextFileFault {
    kNotOpened,    // the system could not open it
    kNotAFile,     // a folder, a device, a pipe: none could be read whole
    kTooLarge,     // over kMaxTextFileBytes
    kNotUtf8Text,  // not well-formed UTF-8, or holding a NUL
    kNotSaved,     // the system could not write it
};

// bytes without the UTF-8 byte order mark that may start them.
std::string_view WithoutByteOrderMark(std::string_view bytes) noexcept;

// Whether a file's bytes or text hold a NUL, which marks a binary file.
inline bool HoldsNul(std::string_view text) noexcept { return text.find('\0') != std::string_view::npos; }
inline bool HoldsNul(std::u16string_view text) noexcept { return text.find(u'\0') != std::u16string_view::npos; }

}  // namespace varnel::app
