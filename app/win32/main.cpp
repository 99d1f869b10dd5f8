// The program module of the Windows program: initialise the application
// object, create the main window, take the code page that the command line
// names ("--code-page CP"), run the message loop until it closes.

#include <windows.h>

#include <shellapi.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "win32/application.h"
#include "win32/mainform.h"

namespace {

// The text of "--code-page CP" or "--code-page=CP", if the command line has
// it; throws std::invalid_argument for anything else on it.
std::optional<std::string> CodePageOption() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(GetCommandLineW(), &count),
                                                                  &LocalFree);
    if (arguments == nullptr) return std::nullopt;
    std::optional<std::string> option;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments.get()[i];
        std::wstring value;
        if (argument == L"--code-page" && i + 1 < count)
            value = arguments.get()[++i];
        else if (argument.rfind(L"--code-page=", 0) == 0)
            value = argument.substr(12);
        else
            throw std::invalid_argument("Unknown argument; the program takes --code-page CP");
        // Code page options are ASCII; anything else is refused as unknown.
        std::string narrow;
        for (const wchar_t c : value) narrow += c < 0x80 ? static_cast<char>(c) : '?';
        option = narrow;
    }
    return option;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int showCommand) {
    varnel::win32::TApplication application(instance);
    try {
        application.Initialize();
        const std::optional<std::string> codePage = CodePageOption();
        auto& form = application.CreateForm<varnel::win32::TForm1>();
        if (codePage) form.SetCodePage(*codePage);
        return application.Run(showCommand);
    } catch (const std::exception& error) {
        application.ShowException(error);
        return 1;
    }
}
