#pragma once
// UTF-8, the form of text files and terminals, to UTF-16 and back, through
// the platform's converter (QtCore on Linux, the Windows API on Windows).

#include <string>
#include <string_view>

namespace varnel::cli {

// What some editors (Notepad among them) put at the start of a UTF-8 file:
// U+FEFF as a byte order mark, the file's signature rather than a character
// of its text. Anywhere else U+FEFF is a character like any other.
inline constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";

// bytes without the signature that may start them.
inline std::string_view WithoutUtf8Signature(std::string_view bytes) noexcept {
    if (bytes.starts_with(kUtf8Signature)) bytes.remove_prefix(kUtf8Signature.size());
    return bytes;
}

// Whether bytes start with UTF-16's byte order mark (little- or big-endian),
// as a file that Windows calls "Unicode" does: no UTF-8 text starts so.
inline bool StartsAsUtf16(std::string_view bytes) noexcept {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// Replaces out by the UTF-16 of utf8; false, with out empty, when utf8 is not
// well-formed UTF-8. out may hold a secret: the call frees nothing of it
// unwiped.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// Appends the UTF-8 of text to out, which grows only through ReserveWiped. A
// lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace varnel::cli
