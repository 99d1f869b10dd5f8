#pragma once
// GoogleTest's Notification on a Win32 event, for compilers whose Win32
// thread model has no std::mutex (GCC before 13). GoogleTest defines its own
// on std::mutex unless GTEST_HAS_NOTIFICATION_ says one exists; it uses it
// only to start its own threads, which these tests never do.
// Forced into every source that includes GoogleTest's headers.

#include <windows.h>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

}  // namespace testing::internal
