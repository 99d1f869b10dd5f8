/*
 * Widens narrow messages and shows them in modal Windows boxes, except for the fixed box, which
 * converts and builds no string, so a catch block can fall back on it when the others throw.
 */
#include "win32/dialogs.h"

#include <commctrl.h>

#include <iterator>
#include <stdexcept>

#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

// Must differ from IDCANCEL (2) and the other standard button ids, as the returned number alone
// tells which button was pressed.
constexpr int kProceedButton = 100;

}  // namespace

std::wstring ErrorBoxText(const app::BoxMessage& error) {
    std::wstring text = Widen(error.text);
    // "A" with "B" gives "A\n\nB"; with an empty second part, just "A".
    if (!error.informative.empty()) text += L"\n\n" + Widen(error.informative);
    return text;
}

void ShowErrorBox(HWND owner, const std::wstring& title, const app::BoxMessage& error) {
    const std::wstring text = ErrorBoxText(error);
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void ShowFixedErrorBox(HWND owner, const std::wstring& title, MessageBoxFunction box) noexcept {
    box(owner, kCommandFailed.data(), title.c_str(), MB_OK | MB_ICONERROR);
}

bool AskToProceed(HWND owner, const std::wstring& title, const app::BoxMessage& question, std::string_view proceed) {
    // A message box cannot name its buttons; a task dialog can.
    const std::wstring instruction = Widen(question.text);
    const std::wstring content = Widen(question.informative);
    const std::wstring proceedLabel = Widen(proceed);
    const TASKDIALOG_BUTTON buttons[] = {{kProceedButton, proceedLabel.c_str()}};

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Escape, Alt+F4 and the close box then come back as IDCANCEL.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    // The configuration holds bare pointers, so the strings and the button array must outlive the
    // call.
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = IDCANCEL;

    int pressed = IDCANCEL;
    // Throwing keeps a failed dialog distinct from a refusal, which returns false.
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        throw std::runtime_error("The question could not be shown");
    return pressed == kProceedButton;
}

}  // namespace varnel::win32
