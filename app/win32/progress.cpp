#include "win32/progress.h"

#include <commctrl.h>

#include <stdexcept>

#include "win32/resource.h"

namespace varnel::win32 {
namespace {

constexpr int kSteps = 1000;

int Step(std::size_t done, std::size_t total) noexcept {
    if (total == 0 || done >= total) return kSteps;
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kSteps);
}

bool IsInput(UINT message) noexcept {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

ProgressDialog::ProgressDialog(HINSTANCE instance, HWND owner, const std::wstring& title) : owner_(owner) {
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, DialogProcedure,
                                 reinterpret_cast<LPARAM>(this));
    if (dialog_ == nullptr) throw std::runtime_error("The progress window could not be created");
    SetWindowTextW(dialog_, title.c_str());
    SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kSteps);
}

ProgressDialog::~ProgressDialog() {
    Hide();
    DestroyWindow(dialog_);
}

void ProgressDialog::Show(const std::wstring& label) noexcept {
    SetDlgItemTextW(dialog_, IDC_PROGRESS_LABEL, label.c_str());
    if (!shown_) {
        CentreOnOwner();
        // As a modal dialog does: the owner takes no input while this shows.
        EnableWindow(owner_, FALSE);
        ShowWindow(dialog_, SW_SHOW);
        shown_ = true;
    }
    // Drawn now: the command may not let messages through for a while.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ProgressDialog::Hide() noexcept {
    if (!shown_) return;
    EnableWindow(owner_, TRUE);
    ShowWindow(dialog_, SW_HIDE);
    shown_ = false;
}

void ProgressDialog::SetProgress(std::size_t done, std::size_t total) noexcept {
    SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, static_cast<WPARAM>(Step(done, total)), 0);
}

void ProgressDialog::RemoveCancel() noexcept {
    cancellable_ = false;
    SendDlgItemMessageW(dialog_, IDC_PROGRESS_BAR, PBM_SETPOS, kSteps, 0);
    ShowWindow(GetDlgItem(dialog_, IDCANCEL), SW_HIDE);
    EnableMenuItem(GetSystemMenu(dialog_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // Off the hidden button, which would otherwise keep the focus.
    if (shown_) SetFocus(dialog_);
}

void ProgressDialog::Pump() noexcept {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the loop that waits for it; the command stops first.
            PostQuitMessage(static_cast<int>(message.wParam));
            Cancel();
            return;
        }
        const bool forDialog = message.hwnd == dialog_ || IsChild(dialog_, message.hwnd);
        // The owner is disabled, so Windows gives it no input; this also
        // keeps out any that was on its way to it before, such as keys
        // typed into the text while the command worked.
        if (!forDialog && IsInput(message.message)) continue;
        if (forDialog && IsDialogMessageW(dialog_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ProgressDialog::Cancel() noexcept {
    if (cancellable_) cancelled_ = true;
}

void ProgressDialog::CentreOnOwner() noexcept {
    RECT owner{}, dialog{};
    if (!GetWindowRect(owner_, &owner) || !GetWindowRect(dialog_, &dialog)) return;
    const int width = dialog.right - dialog.left;
    const int height = dialog.bottom - dialog.top;
    SetWindowPos(dialog_, nullptr, owner.left + (owner.right - owner.left - width) / 2,
                 owner.top + (owner.bottom - owner.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ProgressDialog::DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    auto* const self = reinterpret_cast<ProgressDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND:  // the button, and Esc through the dialog manager
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        self->Cancel();
        return TRUE;
    case WM_CLOSE:  // the close box, Alt+F4: as Cancel, never closed here
        self->Cancel();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace varnel::win32
