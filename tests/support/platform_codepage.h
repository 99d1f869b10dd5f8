#pragma once
// The code pages of the platform the tests run on, as the program there
// converts them: QtCore's (ICU) on Linux, the Windows API's under Wine.
// Tests of the commands judge decrypted lines with them, as the program does.

#include "commands/convertingcodepage.h"

namespace varnel::test {

// Made once for each number and kept; throws when the platform lacks it.
const app::ConvertingCodePage& PlatformCodePage(unsigned number);

inline const app::ConvertingCodePage& PlatformCodePage874() { return PlatformCodePage(874); }

}  // namespace varnel::test
