/*
 * Builds a Qt code page the first time its number is asked for and keeps it, so returned
 * references stay valid across later calls.
 */
#include "support/platform_codepage.h"

#include <map>
#include <memory>

#include "platform/qt/codepage.h"

namespace varnel::test {

const app::ConvertingCodePage& PlatformCodePage(unsigned number) {
    static std::map<unsigned, std::unique_ptr<qt::QtCodePage>> made;
    auto& codePage = made[number];
    if (!codePage) codePage = std::make_unique<qt::QtCodePage>(number);
    return *codePage;
}

}  // namespace varnel::test
