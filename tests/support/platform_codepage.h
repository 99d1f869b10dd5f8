#pragma once
// The code page 874 of the platform the tests run on, as the program there
// converts it: QtCore's (ICU) on Linux, the Windows API's under Wine. Tests
// of the commands judge decrypted lines with it, as the program does.

#include "commands/codepage.h"

namespace varnel::test {

const app::CodePage& PlatformCodePage874();

}  // namespace varnel::test
