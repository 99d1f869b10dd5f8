// varnel-cli.exe: Windows gives the arguments in UTF-16; the program takes
// them in UTF-8, as on Linux.

#include <windows.h>

#include <string>
#include <vector>

#include "cli/run.h"
#include "cli/windows/endingevents.h"
#include "platform/win32/processprivacy.h"

namespace {

std::string Utf8(const wchar_t* argument) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);  // the terminating NUL
    return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    varnel::win32::KeepProcessPrivate();
    varnel::cli::HandleEndingEvents();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
    return varnel::cli::Main(arguments);
}
