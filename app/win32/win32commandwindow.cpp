#include "win32/win32commandwindow.h"

#include <commctrl.h>

#include <stdexcept>

#include "commands/texts.h"
#include "cipher/wipe.h"
#include "win32/application.h"
#include "win32/blockingprogress.h"
#include "platform/win32/codepage.h"
#include "win32/dialogs.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

// Removes the keys and clicks that wait for this thread's windows, which are
// the form's alone once a command ends: they came while it ran, and would
// otherwise act on its result (a second click on its button).
void DropQueuedInput() noexcept {
    constexpr struct {
        UINT first, last;
    } kInput[] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    MSG message;
    for (const auto& range : kInput)
        while (PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE)) {
        }
}

// Lends a control's text to use and wipes the copy: it may be the key, or
// a plaintext.
void Lend(const Control& control, const app::TextUser& use) {
    std::wstring text = control.Text();
    const ScopeGuard wipe([&text]() noexcept { WipeString(text); });
    use(AsUtf16(text));
}

}  // namespace

Win32CommandWindow::Win32CommandWindow(Form& form, TEdit& key, TMemo& text, app::CommandKind kind, unsigned codePage,
                                       std::chrono::milliseconds progressDelay)
    : form_(form),
      key_(key),
      text_(text),
      codePage_(codePage),
      policy_(kind, progressDelay, app::ProgressPolicy::Clock::now()),
      working_(Widen(policy_.WorkingText())) {
    // What only the form sees while the command runs: the cursor over it,
    // a request to close it, and the text area running out of room.
    if (!SetWindowSubclass(form_.Handle(), FormProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        throw std::runtime_error("The window could not be prepared for the command");
    SetBusy(true);
}

Win32CommandWindow::~Win32CommandWindow() {
    progress_.reset();
    DropQueuedInput();
    SetBusy(false);
    RemoveWindowSubclass(form_.Handle(), FormProcedure, kSubclassId);
}

void Win32CommandWindow::ReadKey(const app::TextUser& use) { Lend(key_, use); }

void Win32CommandWindow::ReadText(const app::TextUser& use) { Lend(text_, use); }

bool Win32CommandWindow::Progress(std::size_t done, std::size_t total) {
    if (!progress_ && policy_.ShowsWhileConverting(app::ProgressPolicy::Clock::now())) ShowProgress(working_);
    if (progress_ && progress_->Visible()) {
        progress_->SetProgress(done, total);
        // The one place where messages go through during a command: the
        // progress window paints and takes Cancel, the form only paints.
        progress_->Pump();
    }
    return policy_.Continues(progress_ && progress_->Cancelled());
}

bool Win32CommandWindow::Confirm(const app::BoxMessage& question, const std::string& proceed) {
    PauseFeedback();
    policy_.BeforeQuestion(app::ProgressPolicy::Clock::now());
    const bool proceeds = AskToProceed(form_.Handle(), form_.App().Title(), question, proceed);
    SetBusy(true);
    return policy_.AfterQuestion(proceeds, app::ProgressPolicy::Clock::now());
}

void Win32CommandWindow::ReplaceText(std::string_view bytes) {
    std::wstring text = BytesToEditText(codePage_, bytes);
    const ScopeGuard wipe([&text]() noexcept { WipeString(text); });
    const app::ProgressPolicy::Clock::time_point showAt = policy_.BeforeReplacing(app::ProgressPolicy::Clock::now());
    // Replacing cannot be stopped: said so, where the progress has shown.
    if (progress_) {
        progress_->RemoveCancel();
        ShowProgress(Widen(app::ProgressPolicy::ReplacingText()));
    }
    // Replacing nothing by nothing would leave an empty Undo step.
    if (text.empty() && GetWindowTextLengthW(text_.Handle()) == 0) return;
    textAreaFull_ = false;
    {
        // The text area lets no message through while it takes the text,
        // which can take seconds: without a progress window yet, one shows
        // meanwhile from a thread of its own when the policy says.
        const std::unique_ptr<BlockingStepProgress> slowStep = progress_ ? nullptr : WatchBlockingStep(showAt);
        text_.ReplaceAllUndoable(text);
    }
    // The edit control takes the whole text or, without the memory for it,
    // keeps its own and says EN_ERRSPACE.
    if (textAreaFull_) throw std::runtime_error("The text area could not take the result");
    replaced_ = true;
    // Input that came while the text was replaced goes to the progress
    // window, which still blocks the form, and not to the text.
    if (progress_ && progress_->Visible()) progress_->Pump();
}

void Win32CommandWindow::ShowError(const app::BoxMessage& error) {
    PauseFeedback();
    ShowErrorBox(form_.Handle(), form_.App().Title(), error);
}

void Win32CommandWindow::ShowFixedError() noexcept {
    PauseFeedback();
    ShowFixedErrorBox(form_.Handle(), form_.App().Title());
}

bool Win32CommandWindow::ShowProgress(const std::wstring& label) noexcept {
    try {
        if (!progress_)
            progress_ = std::make_unique<ProgressDialog>(form_.App().Instance(), form_.Handle(), form_.App().Title());
        progress_->Show(label);
        policy_.Shown();
        return true;
    } catch (...) {
        // Progress is a courtesy: the command itself does not need it.
        return false;
    }
}

std::unique_ptr<BlockingStepProgress> Win32CommandWindow::WatchBlockingStep(
    app::ProgressPolicy::Clock::time_point showAt) const noexcept {
    try {
        return std::make_unique<BlockingStepProgress>(form_.App().Instance(), form_.Handle(), form_.App().Title(),
                                                      Widen(app::ProgressPolicy::ReplacingText()), showAt);
    } catch (...) {
        return nullptr;  // progress is a courtesy
    }
}

void Win32CommandWindow::PauseFeedback() noexcept {
    if (progress_) progress_->Hide();
    SetBusy(false);
}

void Win32CommandWindow::SetBusy(bool busy) noexcept {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        cursorBefore_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    else
        SetCursor(cursorBefore_);
}

LRESULT CALLBACK Win32CommandWindow::FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                   UINT_PTR /*subclassId*/, DWORD_PTR self) {
    auto& command = *reinterpret_cast<Win32CommandWindow*>(self);
    switch (message) {
    case WM_SETCURSOR:
        // Over the form and its controls, which ask the form first.
        if (!command.busy_) break;
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    case WM_CLOSE:
        // The command stops at its next progress report, or does not
        // replace the text after a box; the form closes after it.
        command.policy_.RequestClose();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_ERRSPACE && reinterpret_cast<HWND>(lParam) == command.text_.Handle())
            command.textAreaFull_ = true;
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace varnel::win32
