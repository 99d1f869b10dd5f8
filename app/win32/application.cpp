/*
 * Takes the program from start-up to exit: a form gets its window and is adopted, then Run pumps
 * messages until that form's destruction posts WM_QUIT. Each message is offered to the form's
 * shortcuts and dialog keys before ordinary dispatch. Until a form is adopted, mainForm_ is null
 * and Run returns 0 at once.
 */
#include "win32/application.h"

#include <commctrl.h>

#include <stdexcept>

#include "commands/commandflow.h"
#include "commands/texts.h"
#include "win32/dialogs.h"
#include "win32/form.h"

namespace varnel::win32 {

// Defined here, where Form is a complete type, as unique_ptr needs to delete it.
Application::~Application() = default;

void Application::Initialize() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES;  // tab classes: tooltips
    if (!InitCommonControlsEx(&controls)) throw std::runtime_error("The common controls could not be loaded");
}

void Application::AdoptMainForm(std::unique_ptr<Form> form) {
    // Before the form is stored: if this throws, mainForm_ is unchanged and the new form is freed.
    form->CreateWindowHandle();
    mainForm_ = std::move(form);
}

int Application::Run(int showCommand) {
    if (mainForm_ == nullptr) return 0;
    mainForm_->Show(showCommand);
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) break;  // WM_QUIT
        // BOOL can be -1 here, which a plain truth test would take for a message.
        if (got == -1) throw std::runtime_error("The message loop failed");
        if (PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The value given to PostQuitMessage: 0 from FormDestroyed.
    return static_cast<int>(message.wParam);
}

bool Application::PreTranslate(MSG& message) const {
    const HWND window = mainForm_->Handle();
    if (window == nullptr) return false;
    const HACCEL accelerators = mainForm_->Accelerators();
    // A message handled here must not be dispatched again, hence true.
    if (accelerators != nullptr && TranslateAcceleratorW(window, accelerators, &message)) return true;
    return IsDialogMessageW(window, &message) != FALSE;
}

void Application::FormDestroyed(const Form& form) noexcept {
    if (&form == mainForm_.get()) PostQuitMessage(0);
}

void Application::ShowException(const std::exception& error) const noexcept {
    const HWND owner = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
    try {
        ShowErrorBox(owner, title_, {app::WithFullStop(error.what()), {}});
    } catch (...) {
        // Not even the box's text could be made: a fixed one.
        MessageBoxW(owner, L"Out of memory.", title_.c_str(), MB_OK | MB_ICONERROR);
    }
}

}  // namespace varnel::win32
