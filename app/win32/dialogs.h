#pragma once
// The program's boxes, captioned with its title: the error box, the fixed
// box for when the error box cannot be shown, and the question whose
// default is Cancel. What they say comes from the command flow.

#include <windows.h>

#include <string>
#include <string_view>

#include "commands/commandflow.h"
#include "commands/texts.h"

namespace varnel::win32 {

// What the error box says: the text, then, after an empty line, the
// informative line (when there is one).
std::wstring ErrorBoxText(const app::BoxMessage& error);

// A modal error box.
void ShowErrorBox(HWND owner, const std::wstring& title, const app::BoxMessage& error);

// What the fixed box says.
inline constexpr auto kCommandFailed = app::AsciiAs<wchar_t>(app::texts::kCommandFailed);

// MessageBoxW, or a stand-in in the tests.
using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The box for when the error box cannot be built or shown (for want of
// memory): a fixed text, so that reporting a failure cannot itself fail.
void ShowFixedErrorBox(HWND owner, const std::wstring& title, MessageBoxFunction box = MessageBoxW) noexcept;

// Asks a question with a button of its own, proceed, beside Cancel, which
// is the default. True for proceed.
bool AskToProceed(HWND owner, const std::wstring& title, const app::BoxMessage& question, std::string_view proceed);

}  // namespace varnel::win32
