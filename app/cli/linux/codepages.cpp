#include "cli/codepages.h"

#include "cli/failure.h"
#include "qt/codepage874.h"

namespace varnel::cli {

std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option) {
    if (option == "874") return std::make_unique<app::CodePage874>();
    throw Failure(ExitStatus::kUsage,
                  "--code-page " + std::string(option) + ": not a code page that varnel-cli offers (874)");
}

}  // namespace varnel::cli
