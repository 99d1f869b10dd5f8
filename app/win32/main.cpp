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

#include "commands/codepagetable.h"
#include "commands/commands.h"
#include "commands/texts.h"
#include "win32/application.h"
#include "win32/mainform.h"
#include "platform/win32/processprivacy.h"
#include "platform/win32/widen.h"

namespace {

// An argument as a message names it (the messages are UTF-8).
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = varnel::win32::ConverterLength(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return "?";
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// The text of "--code-page CP" or "--code-page=CP", if the command line has
// it; throws std::invalid_argument, saying what is wrong, for anything else
// on it.
std::optional<std::string> CodePageOption() {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(GetCommandLineW(), &count),
                                                                  &LocalFree);
    if (arguments == nullptr) return std::nullopt;
    std::optional<std::string> option;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments.get()[i];
        std::wstring value;
        if (argument == L"--code-page") {
            if (i + 1 == count)
                throw std::invalid_argument("The option --code-page needs a value: " +
                                            varnel::app::CodePageOptionHelp(true) + " or 932, 936, 949, 950");
            value = arguments.get()[++i];
        } else if (argument.rfind(L"--code-page=", 0) == 0) {
            value = argument.substr(12);
        } else {
            throw std::invalid_argument("Unknown argument \"" + Utf8(argument) +
                                        "\": the program takes only --code-page CP");
        }
        // Code page options are ASCII; anything else is refused as unknown.
        std::string narrow;
        for (const wchar_t c : value) narrow += c < 0x80 ? static_cast<char>(c) : '?';
        option = narrow;
    }
    return option;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int showCommand) {
    varnel::win32::KeepProcessPrivate();
    varnel::win32::Application application(instance);
    try {
        // The boxes of start-up errors are captioned as every other box.
        application.SetTitle(varnel::win32::Widen(varnel::app::texts::kTitle));
        application.Initialize();
        const std::optional<std::string> codePage = CodePageOption();
        auto& form = application.CreateForm<varnel::win32::MainWindow>();
        if (codePage) form.SetCodePage(*codePage);
        return application.Run(showCommand);
    } catch (const std::exception& error) {
        application.ShowException(error);
        return 1;
    }
}
