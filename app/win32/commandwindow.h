#pragma once
// The window's side of a command: what app::RunWindowCommand asks of the
// platform, on the Win32 controls of a form. One lives for one command.
//
// While it lives the cursor is busy over the form (not over a box). A
// request to close the form while a box asks cancels the command; the form
// closes once the command has ended (CloseRequested).

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/commandflow.h"
#include "commands/commands.h"
#include "win32/controls.h"
#include "win32/form.h"

namespace varnel::win32 {

class TCommandWindow final : public app::CommandWindow {
public:
    // Throws std::runtime_error when the form cannot be watched for the time
    // of the command.
    TCommandWindow(TForm& form, TEdit& key, TMemo& text);
    ~TCommandWindow() override;
    TCommandWindow(const TCommandWindow&) = delete;
    TCommandWindow& operator=(const TCommandWindow&) = delete;

    void ReadKey(const app::TextUser& use) override;
    void ReadText(const app::TextUser& use) override;
    bool Progress(std::size_t done, std::size_t total) override;
    bool Confirm(const app::BoxMessage& question, const std::string& proceed) override;
    void ReplaceText(std::string_view bytes) override;
    void ShowError(const app::BoxMessage& error) override;
    void ShowFixedError() noexcept override;

    // The form was asked to close while the command ran: the command was
    // cancelled, and the form is to close now that it has ended.
    bool CloseRequested() const noexcept { return closeRequested_; }

private:
    static LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR subclassId, DWORD_PTR self);
    // Before a box: no busy cursor.
    void PauseFeedback() noexcept;
    void SetBusy(bool busy) noexcept;

    TForm& form_;
    TEdit& key_;
    TMemo& text_;
    bool busy_ = false;
    HCURSOR cursorBefore_ = nullptr;
    bool closeRequested_ = false;
    bool textAreaFull_ = false;  // the text area reported EN_ERRSPACE
};

}  // namespace varnel::win32
