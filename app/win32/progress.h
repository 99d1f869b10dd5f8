#pragma once
// The progress window of a long command: what the command does, a bar, and
// Cancel. Modal to the window that owns it: the owner is disabled while it
// shows, so that no click or key reaches the owner, and the messages that
// Pump lets through go to this window, to paint, or nowhere.

#include <windows.h>

#include <cstddef>
#include <string>

namespace varnel::win32 {

class ProgressDialog {
public:
    // Creates the window, hidden, captioned with title; throws
    // std::runtime_error when it cannot be made.
    ProgressDialog(HINSTANCE instance, HWND owner, const std::wstring& title);
    // Enables the owner again before the window goes, so that Windows
    // activates the owner, not another program.
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Shows the window with label, the owner disabled, and draws it now.
    void Show(const std::wstring& label) noexcept;
    // Hides the window and enables the owner: for a box that asks or tells
    // something while the command is paused.
    void Hide() noexcept;
    bool Visible() const noexcept { return shown_; }

    // Moves the bar to done of total.
    void SetProgress(std::size_t done, std::size_t total) noexcept;
    // For the step that cannot be stopped: no Cancel, no close box, a full bar.
    void RemoveCancel() noexcept;
    // Handles the messages that wait: the window repaints and takes Cancel,
    // the owner repaints. A WM_QUIT is put back and counts as Cancel.
    void Pump() noexcept;
    // Cancel (the button, Esc, the close box) was pressed.
    bool Cancelled() const noexcept { return cancelled_; }

    HWND Handle() const noexcept { return dialog_; }

private:
    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void CentreOnOwner() noexcept;
    void Cancel() noexcept;

    HWND owner_;
    HWND dialog_ = nullptr;
    bool shown_ = false;
    bool cancellable_ = true;
    bool cancelled_ = false;
};

}  // namespace varnel::win32
