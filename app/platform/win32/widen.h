#pragma once
// The program's own texts (UTF-8, mostly ASCII) for the W APIs, and the
// window's UTF-16 text seen as the commands see it.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::win32 {

std::wstring Widen(std::string_view utf8);
// The other way, for a name the system gave (a folder) in a message.
std::string Narrow(std::wstring_view text);

// The system's own sentence for an error code (GetLastError), without its
// final full stop, in UTF-8; "error N" where it has none.
std::string SystemMessage(unsigned long error);

// A length as the Windows converters take it (an int); throws
// std::length_error for a text longer than they can take.
int ConverterLength(std::size_t size);

// A wchar_t of Windows is a UTF-16 unit, as a char16_t is: the same text,
// without a copy (a copy of a key or text would be one more to wipe).
static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is UTF-16 on Windows");

inline std::u16string_view AsUtf16(std::wstring_view text) noexcept {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

inline std::wstring_view AsWide(std::u16string_view text) noexcept {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

}  // namespace varnel::win32
