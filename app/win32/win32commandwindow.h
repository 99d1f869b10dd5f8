#pragma once
// The window's side of a command: what app::RunWindowCommand asks of the
// platform, on the Win32 controls of a form. One lives for one command.
//
// While it lives the cursor is busy over the form (not over a box), and the
// progress window shows when the command's progress policy says
// (commands/progresspolicy.h): with Cancel, the form disabled behind it,
// while converting; from a thread of its own while the text area takes the
// result, unless it showed already. Keys and clicks that came for the form
// meanwhile are dropped when the command ends. A request to close the form
// meanwhile cancels the command; the form closes once the command has ended
// (CloseRequested).

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "commands/commandflow.h"
#include "commands/commands.h"
#include "commands/progresspolicy.h"
#include "win32/blockingprogress.h"
#include "win32/controls.h"
#include "win32/form.h"
#include "win32/progress.h"

namespace varnel::win32 {

class Win32CommandWindow final : public app::CommandWindow {
public:
    // Throws std::runtime_error when the form cannot be watched for the time
    // of the command.
    // codePage: the one the bytes of ReplaceText are in.
    Win32CommandWindow(Form& form, TEdit& key, TMemo& text, app::CommandKind kind, unsigned codePage,
                       std::chrono::milliseconds progressDelay);
    ~Win32CommandWindow() override;
    Win32CommandWindow(const Win32CommandWindow&) = delete;
    Win32CommandWindow& operator=(const Win32CommandWindow&) = delete;

    void ReadKey(const app::TextUser& use) override;
    void ReadText(const app::TextUser& use) override;
    bool Progress(std::size_t done, std::size_t total) override;
    bool Confirm(const app::BoxMessage& question, const std::string& proceed) override;
    void ReplaceText(std::string_view bytes) override;
    void ShowError(const app::BoxMessage& error) override;
    void ShowFixedError() noexcept override;

    // The form was asked to close while the command ran: the command was
    // cancelled, and the form is to close now that it has ended.
    bool CloseRequested() const noexcept { return policy_.CloseRequested(); }
    // The text area took the command's result.
    bool Replaced() const noexcept { return replaced_; }

private:
    static LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId,
                                          DWORD_PTR self);
    // Shows the progress window with label; false when it cannot be made,
    // and the command goes on without it.
    bool ShowProgress(const std::wstring& label) noexcept;
    // The progress window of the replacement when none has shown: from
    // showAt on, while the text area takes the text; nullptr without it.
    std::unique_ptr<BlockingStepProgress> WatchBlockingStep(
        app::ProgressPolicy::Clock::time_point showAt) const noexcept;
    // Before a box: no busy cursor and no progress window.
    void PauseFeedback() noexcept;
    void SetBusy(bool busy) noexcept;

    Form& form_;
    TEdit& key_;
    TMemo& text_;
    unsigned codePage_;
    app::ProgressPolicy policy_;
    std::wstring working_;                      // what the progress window says while converting
    std::unique_ptr<ProgressDialog> progress_;  // once it has shown
    bool busy_ = false;
    HCURSOR cursorBefore_ = nullptr;
    bool replaced_ = false;
    bool textAreaFull_ = false;  // the text area reported EN_ERRSPACE
};

}  // namespace varnel::win32
