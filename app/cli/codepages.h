#pragma once
// The code page that varnel-cli's commands take their bytes in, and the
// converter that turns decrypted bytes of it into the text that goes out.

#include <memory>
#include <string>
#include <string_view>

#include "commands/codepage.h"

namespace varnel::cli {

// The code page that --code-page names, converting as the window of the
// platform does. Throws Failure(kUsage) for a code page that varnel-cli does
// not offer.
std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option);

// Decrypted bytes of a code page to UTF-16 in one pass of the platform's
// converter, for the UTF-8 of the output. (Going through code points and a
// string of them took longer than decrypting itself.)
class CodePageDecoder {
public:
    virtual ~CodePageDecoder() = default;
    // Replaces wide by the text of bytes; a byte that is no character of the
    // code page becomes a replacement character. wide holds plaintext: within
    // its capacity it is overwritten in place, beyond it wiped before it is
    // let go.
    virtual void Decode(std::string_view bytes, std::u16string& wide) = 0;
};

// The decoder for the code page, with the platform's table of it.
std::unique_ptr<CodePageDecoder> OpenCodePageDecoder(const app::CodePage& codePage);

}  // namespace varnel::cli
