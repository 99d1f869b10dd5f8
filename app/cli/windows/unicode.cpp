#include "cli/unicode.h"

#include <windows.h>

#include <stdexcept>

#include "cipher/wipe.h"
#include "platform/win32/widen.h"

namespace varnel::cli {

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    // Within its capacity out is overwritten in place; beyond it, wiped
    // before it is let go.
    if (utf8.size() > out.capacity()) WipeString(out);
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    out.resize(utf8.size());  // UTF-16 never takes more units than UTF-8 bytes
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), win32::ConverterLength(utf8.size()),
                            reinterpret_cast<wchar_t*>(out.data()), win32::ConverterLength(out.size()));
    if (units <= 0) {
        WipeString(out);
        return false;
    }
    out.resize(static_cast<std::size_t>(units));
    return true;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
    if (text.empty()) return;
    const auto* const units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = win32::ConverterLength(text.size());
    // Without WC_ERR_INVALID_CHARS a lone surrogate becomes U+FFFD.
    const int size = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    const std::size_t at = out.size();
    ResizeWiped(out, at + static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, units, length, out.data() + at, size, nullptr, nullptr);
}

}  // namespace varnel::cli
