#include "win32/blockingprogress.h"

#include <commctrl.h>

#include <stdexcept>
#include <utility>

#include "win32/resource.h"

namespace varnel::win32 {
namespace {

constexpr int kFullBar = 1000;

bool IsInput(UINT message) noexcept {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point at) noexcept {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

}  // namespace

BlockingStepProgress::BlockingStepProgress(HINSTANCE instance, HWND over, std::wstring title, std::wstring label,
                                           std::chrono::steady_clock::time_point showAt)
    : instance_(instance),
      over_(over),
      wasActive_(GetActiveWindow() == over),
      title_(std::move(title)),
      label_(std::move(label)),
      showAt_(showAt) {
    GetWindowRect(over, &overRect_);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stop_ == nullptr) throw std::runtime_error("The progress window could not be prepared");
    thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
    if (thread_ == nullptr) {
        CloseHandle(stop_);
        throw std::runtime_error("The progress window could not be prepared");
    }
}

BlockingStepProgress::~BlockingStepProgress() {
    SetEvent(stop_);
    // The window's thread may be waiting for this one to answer a message
    // (Wine tells other windows of an activation so): answered while waiting.
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread_);
    CloseHandle(stop_);
    // Should Windows have made the window active after all, the busy one
    // gets the keyboard back, as it had it.
    if (wasActive_ && GetActiveWindow() != over_) SetForegroundWindow(over_);
}

DWORD WINAPI BlockingStepProgress::ThreadMain(LPVOID self) {
    static_cast<BlockingStepProgress*>(self)->ShowUntilStopped();
    return 0;
}

void BlockingStepProgress::ShowUntilStopped() noexcept {
    // A step that ends before the delay shows nothing.
    if (WaitForSingleObject(stop_, MillisecondsUntil(showAt_)) == WAIT_OBJECT_0) return;
    const HWND dialog = MakeWindow();
    if (dialog == nullptr) return;  // a courtesy: the step goes on without it
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    UpdateWindow(dialog);
    while (MsgWaitForMultipleObjects(1, &stop_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Nothing to press: no Cancel, no close.
            if (IsInput(message.message)) continue;
            DispatchMessageW(&message);
        }
    }
    DestroyWindow(dialog);
}

HWND BlockingStepProgress::MakeWindow() const noexcept {
    const HWND dialog = CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_PROGRESS), nullptr, DialogProcedure, 0);
    if (dialog == nullptr) return nullptr;
    // Not in the taskbar, never active, above the busy window.
    SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                      GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST);
    SetWindowTextW(dialog, title_.c_str());
    SetDlgItemTextW(dialog, IDC_PROGRESS_LABEL, label_.c_str());
    SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kFullBar);
    SendDlgItemMessageW(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, kFullBar, 0);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(dialog, HWND_TOPMOST, overRect_.left + (overRect_.right - overRect_.left - width) / 2,
                 overRect_.top + (overRect_.bottom - overRect_.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    return dialog;
}

INT_PTR CALLBACK BlockingStepProgress::DialogProcedure(HWND /*dialog*/, UINT message, WPARAM /*wParam*/,
                                                       LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        return FALSE;  // no focus: the window is never active
    case WM_CLOSE:     // Alt+F4 and the like: the step cannot be stopped
    case WM_COMMAND:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace varnel::win32
