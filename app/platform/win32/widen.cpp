/*
 * Converts text between UTF-8 and UTF-16 and puts system error codes into words. Both directions
 * call the Windows converter twice with the same input: first without a buffer, to learn the size,
 * then to fill a string of exactly that size.
 */
#include "platform/win32/widen.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace varnel::win32 {

std::wstring Widen(std::string_view utf8) {
    // The converter takes a length of 0 as an error, so empty text must return before it.
    if (utf8.empty()) return {};
    const int length = ConverterLength(utf8.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (chars <= 0) throw std::runtime_error("The text could not be converted from UTF-8");
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), chars);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ConverterLength(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string SystemMessage(unsigned long error) {
    wchar_t text[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text / sizeof text[0], nullptr);
    // Reads up to the first NUL; when no message was found the zeroed buffer gives an empty
    // string, hence "error N" below.
    std::string message = Narrow(text);
    // "Access is denied.\r\n" loses \n, \r and then the full stop.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : message;
}

int ConverterLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("The text is too long to convert");
    return static_cast<int>(size);
}

}  // namespace varnel::win32
