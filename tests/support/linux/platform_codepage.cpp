#include "support/platform_codepage.h"

#include "qt/codepage874.h"

namespace varnel::test {

const app::CodePage& PlatformCodePage874() {
    static const app::CodePage874 codePage;
    return codePage;
}

}  // namespace varnel::test
