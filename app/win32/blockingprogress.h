#pragma once
// The progress window of a step that lets no message through on the
// window's thread (the text area taking a long text in one call): shown by
// a thread of its own, which paints it while the step runs, once the command
// has run for its delay; gone when the object goes. It has no Cancel: such
// a step cannot be stopped.

#include <windows.h>

#include <chrono>
#include <string>

namespace varnel::win32 {

class BlockingStepProgress {
public:
    // From showAt on, a progress window captioned title that says label,
    // centred on over (which it does not own: the thread that runs over is
    // busy, and an owner would tie the two threads' input together). Throws
    // std::runtime_error when the thread cannot be started.
    BlockingStepProgress(HINSTANCE instance, HWND over, std::wstring title, std::wstring label,
                         std::chrono::steady_clock::time_point showAt);
    // Ends the window and its thread, handling the messages that the thread
    // may send this one meanwhile.
    ~BlockingStepProgress();
    BlockingStepProgress(const BlockingStepProgress&) = delete;
    BlockingStepProgress& operator=(const BlockingStepProgress&) = delete;

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    static INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void ShowUntilStopped() noexcept;
    HWND MakeWindow() const noexcept;

    HINSTANCE instance_;
    HWND over_;
    bool wasActive_;
    RECT overRect_{};
    std::wstring title_;
    std::wstring label_;
    std::chrono::steady_clock::time_point showAt_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace varnel::win32
