/*
 * Opens the code page that an option names, with errors reported as wrong usage, and decodes bytes
 * to UTF-16 through the Windows API. The decoder takes just the number from an opened code page.
 */
#include "cli/codepages.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "platform/win32/widen.h"
#include "cli/failure.h"
#include "commands/codepages.h"
#include "platform/win32/codepage.h"

namespace varnel::cli {
namespace {

// The Windows API's table for the code page, the one that WinCodePage asks.
class WindowsCodePageDecoder final : public CodePageDecoder {
public:
    explicit WindowsCodePageDecoder(unsigned codePage) : codePage_(codePage) {}

    void Decode(std::string_view bytes, std::u16string& wide) override {
        // MultiByteToWideChar fails on a length of 0, which would be taken below for a code page
        // that cannot be converted.
        if (bytes.empty()) {
            wide.clear();
            return;
        }
        const int length = win32::ConverterLength(bytes.size());
        // With no buffer given, this call only counts the UTF-16 units needed; the second one
        // fills them in.
        const int units = MultiByteToWideChar(codePage_, 0, bytes.data(), length, nullptr, 0);
        if (units <= 0) throw std::runtime_error("Windows cannot convert from " + app::DescribeCodePage(codePage_));
        // A resize beyond the capacity frees the old buffer as it is, so any text in it is wiped
        // first.
        if (static_cast<std::size_t>(units) > wide.capacity()) WipeString(wide);
        wide.resize(static_cast<std::size_t>(units));
        MultiByteToWideChar(codePage_, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(wide.data()), units);
    }

private:
    unsigned codePage_;
};

}  // namespace

std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option) {
    // The system's ANSI code page, as the window starts with.
    if (option.empty()) option = "system";
    try {
        return win32::MakeCodePage(option);
    } catch (const std::invalid_argument& e) {
        // invalid_argument is a logic_error, not a runtime_error, so each needs its own handler.
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    }
}

std::unique_ptr<CodePageDecoder> OpenCodePageDecoder(const app::CodePage& codePage) {
    return std::make_unique<WindowsCodePageDecoder>(codePage.Number());
}

}  // namespace varnel::cli
