#pragma once
// UTF-8, the form of text files and terminals, to UTF-16 and back, through
// the platform's converter (QtCore on Linux, the Windows API on Windows).

#include <string>
#include <string_view>

namespace varnel::cli {

// Replaces out by the UTF-16 of utf8; false, with out empty, when utf8 is not
// well-formed UTF-8. out may hold a secret: the call frees nothing of it
// unwiped.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// Appends the UTF-8 of text to out, which grows only through ReserveWiped. A
// lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace varnel::cli
