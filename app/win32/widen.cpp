/*
 * Converts UTF-8 to UTF-16 in two passes, one to measure and one to fill, and guards the int
 * lengths that the Windows converters take.
 */
#include "win32/widen.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace varnel::win32 {

std::wstring Widen(std::string_view utf8) {
    // The converter rejects a length of 0, which would otherwise end in the exception below.
    if (utf8.empty()) return {};
    const int length = ConverterLength(utf8.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (chars <= 0) throw std::runtime_error("The text could not be converted from UTF-8");
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), chars);
    return wide;
}

int ConverterLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("The text is too long to convert");
    return static_cast<int>(size);
}

}  // namespace varnel::win32
