#include "cli/opencodepage.h"

#include <stdexcept>
#include <string>

#include "cli/failure.h"
#include "platform/qt/codepage.h"

namespace varnel::cli {

std::unique_ptr<app::ConvertingCodePage> OpenCodePage(std::string_view option) {
    // Linux has no system code page: Thai, as the window starts with.
    if (option.empty()) option = "874";
    try {
        return qt::MakeCodePage(option);
    } catch (const std::invalid_argument& e) {
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    }
}

}  // namespace varnel::cli
