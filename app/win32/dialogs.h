#pragma once
// The program's message boxes.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::win32 {

// The message as the error box shows it: with a full stop at its end.
std::wstring WithFullStop(std::string_view message);

// A modal error box captioned with title: the message with its full stop,
// then, after an empty line, the details (when there are any).
void ShowErrorBox(HWND owner, const std::wstring& title, std::string_view message,
                  std::string_view details = {});

// Asks whether to decrypt although line suspectLine does not look like a
// plaintext of the key. Cancel is the default. True for "Decrypt anyway".
bool AskDecryptAnyway(HWND owner, const std::wstring& title, std::size_t suspectLine);

}  // namespace varnel::win32
