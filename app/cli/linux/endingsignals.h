#pragma once
// The signals that end varnel-cli (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGXFSZ): before the program ends as the signal says, the handler undoes
// what must not outlive it: a named temporary file that may hold plaintext,
// a terminal left without echo, a progress line left on the screen. Then it
// ends by the same signal, so that the shell sees 128+N.

#include <signal.h>
#include <termios.h>

namespace varnel::cli {

// Installs the handler, except for a signal that the program was started
// with ignored (nohup): that one stays ignored.
void HandleEndingSignals();

// The one named temporary file that a signal removes: name in the folder
// open as folder; name is copied. Called with the ending signals blocked,
// so that no signal comes between making the file and naming it here.
void RemoveOnSignal(int folder, const char* name) noexcept;
void ForgetRemoveOnSignal() noexcept;

// For a handler: lets signal take its default action (end or stop the
// program) as soon as the handler returns, and returns. Async-signal-safe.
void RaiseAsDefault(int signal) noexcept;

// The terminal whose settings a signal puts back.
void RestoreOnSignal(int terminal, const termios& settings) noexcept;
void ForgetRestoreOnSignal() noexcept;

// Holds the ending signals back for as long as it lives; one that comes
// meanwhile is handled when it ends. For steps that must not be cut in two.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked() noexcept;
    ~EndingSignalsBlocked();
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace varnel::cli
