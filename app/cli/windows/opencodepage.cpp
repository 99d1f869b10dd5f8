/*
 * Turns the value of --code-page into a converter by way of MakeCodePage, and its refusals into
 * usage failures that quote the option.
 */
#include "cli/opencodepage.h"

#include <stdexcept>
#include <string>

#include "cli/failure.h"
#include "platform/win32/codepage.h"

namespace varnel::cli {

std::unique_ptr<app::ConvertingCodePage> OpenCodePage(std::string_view option) {
    // The system's ANSI code page, as the window starts with.
    if (option.empty()) option = "system";
    try {
        return win32::MakeCodePage(option);
    } catch (const std::invalid_argument& e) {
        // Neither exception type derives from the other, so each needs its own handler.
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    }
}

}  // namespace varnel::cli
