#pragma once
// The code page that varnel-cli's commands take their bytes in.

#include <memory>
#include <string_view>

#include "commands/codepage.h"

namespace varnel::cli {

// The code page that --code-page names, converting as the window of the
// platform does. Throws Failure(kUsage) for a code page that varnel-cli does
// not offer.
std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option);

}  // namespace varnel::cli
