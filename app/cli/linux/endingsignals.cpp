#include "cli/linux/endingsignals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cli/progressline.h"

namespace varnel::cli {
namespace {

// SIGXFSZ: a file grown past the size limit (ulimit -f) ends the program
// too, and must not leave its temporary file behind either.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// What the handler reads. Each is set before its flag and cleared after
// it, so that the handler never sees half of one.
// The temporary file by its folder's descriptor, which still finds it if
// the folder is renamed meanwhile.
int gTemporaryFolder = -1;
char gTemporary[NAME_MAX + 1];
volatile std::sig_atomic_t gRemoveTemporary = 0;
int gTerminal = -1;
termios gTerminalSettings{};
volatile std::sig_atomic_t gRestoreTerminal = 0;

sigset_t EndingSignalSet() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

// Only async-signal-safe calls here.
extern "C" void EndBySignal(int signal) {
    if (gRestoreTerminal) tcsetattr(gTerminal, TCSAFLUSH, &gTerminalSettings);
    if (gRemoveTemporary) unlinkat(gTemporaryFolder, gTemporary, 0);
    if (ProgressLineShown()) {
        static constexpr char kBlank[] = "\r                                                            \r";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kBlank, sizeof kBlank - 1);
    }
    RaiseAsDefault(signal);
}

}  // namespace

void RaiseAsDefault(int signal) noexcept {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // Raised while it is blocked in its handler: it acts as soon as it is
    // let through.
    raise(signal);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

void HandleEndingSignals() {
    struct sigaction action {};
    action.sa_handler = EndBySignal;
    // One ending signal at a time: a second one waits for the first to end
    // the program.
    action.sa_mask = EndingSignalSet();
    for (const int signal : kEndingSignals) {
        struct sigaction before {};
        sigaction(signal, nullptr, &before);
        if (before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
    }
}

void RemoveOnSignal(int folder, const char* name) noexcept {
    gRemoveTemporary = 0;
    gTemporaryFolder = folder;
    const std::size_t length = std::min(std::strlen(name), sizeof gTemporary - 1);
    std::memcpy(gTemporary, name, length);
    gTemporary[length] = '\0';
    gRemoveTemporary = 1;
}

void ForgetRemoveOnSignal() noexcept { gRemoveTemporary = 0; }

void RestoreOnSignal(int terminal, const termios& settings) noexcept {
    gRestoreTerminal = 0;
    gTerminal = terminal;
    gTerminalSettings = settings;
    gRestoreTerminal = 1;
}

void ForgetRestoreOnSignal() noexcept { gRestoreTerminal = 0; }

EndingSignalsBlocked::EndingSignalsBlocked() noexcept {
    const sigset_t set = EndingSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace varnel::cli
