// The command tests' code pages under Wine: the Windows program's own, on
// the Windows API's conversion.

#include "support/platform_codepage.h"

#include <map>
#include <memory>

#include "platform/win32/codepage.h"

namespace varnel::test {

const app::ConvertingCodePage& PlatformCodePage(unsigned number) {
    static std::map<unsigned, std::unique_ptr<win32::WinCodePage>> made;
    auto& codePage = made[number];
    if (!codePage) codePage = std::make_unique<win32::WinCodePage>(number);
    return *codePage;
}

}  // namespace varnel::test
