#pragma once
// The code page that varnel-cli's commands take their bytes in, converting
// as the window of the platform does: its decoding turns decrypted bytes
// into the text that goes out, in one pass of the platform's converter.

#include <memory>
#include <string_view>

#include "commands/convertingcodepage.h"

namespace varnel::cli {

// The code page that --code-page names. Throws Failure(kUsage) for a code
// page that varnel-cli does not offer.
std::unique_ptr<app::ConvertingCodePage> OpenCodePage(std::string_view option);

}  // namespace varnel::cli
