#include "cli/terminal.h"

#include <windows.h>

#include <io.h>

#include <cstdio>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/unicode.h"

namespace varnel::cli {
namespace {

// A console handle, closed when it goes.
class ConsoleHandle {
public:
    explicit ConsoleHandle(const wchar_t* name)
        : handle_(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
    ~ConsoleHandle() {
        if (valid()) CloseHandle(handle_);
    }
    ConsoleHandle(const ConsoleHandle&) = delete;
    ConsoleHandle& operator=(const ConsoleHandle&) = delete;
    bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

Failure NoConsole() { return Failure(ExitStatus::kKey, "the key: no console to type it on: give it with --key-file"); }

}  // namespace

std::string ReadHiddenLine(const char* prompt) {
    const ConsoleHandle input(L"CONIN$");
    const ConsoleHandle output(L"CONOUT$");
    DWORD mode = 0;
    if (!input.valid() || !output.valid() || !GetConsoleMode(input.get(), &mode)) throw NoConsole();
    // Echo off for as long as the key is typed, and back however it ends.
    SetConsoleMode(input.get(), (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const ScopeGuard restore([&]() noexcept { SetConsoleMode(input.get(), mode); });
    DWORD written = 0;
    for (const char* p = prompt; *p != '\0'; ++p) {
        const wchar_t c = static_cast<wchar_t>(*p);
        WriteConsoleW(output.get(), &c, 1, &written, nullptr);
    }

    // Read until the line break, however long the line: what a read leaves
    // would be taken as the next key. Each part is converted into line as
    // it comes, through wiped growth, and its UTF-16 wiped.
    std::wstring typed(256, L'\0');
    std::string line;
    const ScopeGuard wipeTyped([&typed]() noexcept { WipeString(typed); });
    ScopeGuard wipeLine([&line]() noexcept { WipeString(line); });
    for (bool ended = false; !ended;) {
        DWORD read = 0;
        if (!ReadConsoleW(input.get(), typed.data(), static_cast<DWORD>(typed.size()), &read, nullptr))
            throw NoConsole();
        std::size_t length = read;
        ended = read == 0 || typed[length - 1] == L'\n';
        while (length > 0 && (typed[length - 1] == L'\n' || typed[length - 1] == L'\r')) --length;
        // A part may end inside a surrogate pair only in a line far longer
        // than a key, which is refused for its length whatever it becomes.
        AppendUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(typed.data()), length), line);
        SecureWipe(typed.data(), typed.size() * sizeof(wchar_t));
    }
    WriteConsoleW(output.get(), L"\r\n", 2, &written, nullptr);
    wipeLine.Dismiss();
    return line;
}

bool StandardErrorIsTerminal() noexcept { return _isatty(_fileno(stderr)) != 0; }

}  // namespace varnel::cli
