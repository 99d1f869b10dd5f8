#include "cli/codepages.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "win32/codepage874.h"

namespace varnel::cli {
namespace {

void CheckOffered(std::string_view option) {
    if (option != "874")
        throw Failure(ExitStatus::kUsage,
                      "--code-page " + std::string(option) + ": not a code page that varnel-cli offers (874)");
}

int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("a piece of text too long for Windows' converter");
    return static_cast<int>(size);
}

// The Windows API's table for the code page, the one that CodePage874 asks.
class WindowsCodePageDecoder final : public CodePageDecoder {
public:
    void Decode(std::string_view bytes, std::u16string& wide) override {
        if (bytes.empty()) {
            wide.clear();
            return;
        }
        const int length = CheckedLength(bytes.size());
        const int units = MultiByteToWideChar(win32::kCodePage, 0, bytes.data(), length, nullptr, 0);
        if (units <= 0) throw std::runtime_error("Windows cannot convert from the Thai code page (874)");
        if (static_cast<std::size_t>(units) > wide.capacity()) WipeString(wide);
        wide.resize(static_cast<std::size_t>(units));
        MultiByteToWideChar(win32::kCodePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(wide.data()), units);
    }
};

}  // namespace

std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option) {
    CheckOffered(option);
    return std::make_unique<win32::CodePage874>();
}

std::unique_ptr<CodePageDecoder> OpenCodePageDecoder(std::string_view option) {
    CheckOffered(option);
    return std::make_unique<WindowsCodePageDecoder>();
}

}  // namespace varnel::cli
