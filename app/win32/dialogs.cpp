#include "win32/dialogs.h"

#include <commctrl.h>

#include <stdexcept>

#include "commands/commands.h"
#include "win32/widen.h"

namespace varnel::win32 {
namespace {

constexpr int kDecryptAnywayButton = 100;

}  // namespace

std::wstring WithFullStop(std::string_view message) {
    std::wstring text = Widen(message);
    if (text.empty() || text.back() != L'.') text += L'.';
    return text;
}

void ShowErrorBox(HWND owner, const std::wstring& title, std::string_view message, std::string_view details) {
    std::wstring text = WithFullStop(message);
    if (!details.empty()) text += L"\n\n" + Widen(details);
    MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

void ShowCommandFailure(HWND owner, const std::wstring& title, const std::exception& error,
                        const FailureBoxes& boxes) noexcept {
    try {
        const auto* commandError = dynamic_cast<const app::CommandError*>(&error);
        const std::string details =
            commandError != nullptr ? app::DescribeFailure(*commandError) : std::string(app::texts::kNotChanged);
        boxes.errorBox(owner, title, error.what(), details);
    } catch (...) {
        boxes.plainBox(owner, kCommandFailed, title.c_str(), MB_OK | MB_ICONERROR);
    }
}

bool AskDecryptAnyway(HWND owner, const std::wstring& title, std::size_t suspectLine) {
    // A message box cannot name its buttons; a task dialog can.
    const std::wstring instruction = Widen(app::texts::kSuspect);
    const std::wstring content = Widen(app::DescribeSuspect(suspectLine));
    const std::wstring decryptAnyway = Widen(app::texts::kDecryptAnyway);
    const TASKDIALOG_BUTTON buttons[] = {{kDecryptAnywayButton, decryptAnyway.c_str()}};

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = IDCANCEL;

    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        throw std::runtime_error("The question could not be shown");
    return pressed == kDecryptAnywayButton;
}

}  // namespace varnel::win32
