#pragma once
// The program's message boxes.

#include <windows.h>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace varnel::win32 {

// The message as the error box shows it: with a full stop at its end.
std::wstring WithFullStop(std::string_view message);

// A modal error box captioned with title: the message with its full stop,
// then, after an empty line, the details (when there are any).
void ShowErrorBox(HWND owner, const std::wstring& title, std::string_view message, std::string_view details = {});

// The boxes that ShowCommandFailure shows; tests put stand-ins in their place.
struct FailureBoxes {
    void (*errorBox)(HWND owner, const std::wstring& title, std::string_view message,
                     std::string_view details) = ShowErrorBox;
    int(WINAPI* plainBox)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) = MessageBoxW;
};

// What the plain box says when the error box cannot be built or shown.
inline constexpr const wchar_t* kCommandFailed = L"The command failed.";

// Shows why a command failed: the error box with the error's message and the
// informative line (which line or the key, for a CommandError). Building
// that box needs memory, and showing it may fail; then a plain box with a
// fixed text says that the command failed, so that reporting a failure
// cannot itself fail.
void ShowCommandFailure(HWND owner, const std::wstring& title, const std::exception& error,
                        const FailureBoxes& boxes = {}) noexcept;

// Asks whether to decrypt although line suspectLine does not look like a
// plaintext of the key. Cancel is the default. True for "Decrypt anyway".
bool AskDecryptAnyway(HWND owner, const std::wstring& title, std::size_t suspectLine);

}  // namespace varnel::win32
