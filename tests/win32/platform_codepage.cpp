// The command tests' code page under Wine: the Windows program's own, on the
// Windows API's conversion.

#include "support/platform_codepage.h"

#include "win32/codepage874.h"

namespace varnel::test {

const app::CodePage& PlatformCodePage874() {
    static const win32::CodePage874 codePage;
    return codePage;
}

}  // namespace varnel::test
