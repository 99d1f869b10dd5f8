#include "cli/terminal.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/linux/endingsignals.h"

namespace varnel::cli {
namespace {

// The terminal's settings from before the prompt, for a SIGTSTP that stops
// the program during the prompt: it must not leave the terminal without echo.
int gTerminal = -1;
termios gSaved{};

extern "C" void RestoreAndStop(int signal) {
    tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// /dev/tty with echo off for as long as it lives.
class HiddenTerminal {
public:
    HiddenTerminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) {
            Close();
            throw Failure(ExitStatus::kKey, "the key: no terminal to type it on: give it with --key-file or --key-fd");
        }
        gTerminal = fd_;
        gSaved = saved_;
        RestoreOnSignal(fd_, saved_);
        std::signal(SIGTSTP, RestoreAndStop);
        termios hidden = saved_;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        tcsetattr(fd_, TCSAFLUSH, &hidden);
    }
    ~HiddenTerminal() {
        tcsetattr(fd_, TCSAFLUSH, &saved_);
        std::signal(SIGTSTP, SIG_DFL);
        ForgetRestoreOnSignal();
        Close();
    }
    HiddenTerminal(const HiddenTerminal&) = delete;
    HiddenTerminal& operator=(const HiddenTerminal&) = delete;

    int fd() const noexcept { return fd_; }

private:
    void Close() noexcept {
        if (fd_ >= 0) close(fd_);
    }
    int fd_;
    termios saved_{};
};

}  // namespace

std::string ReadHiddenLine(const char* prompt) {
    const HiddenTerminal terminal;
    for (const char* p = prompt; *p != '\0'; ++p)
        if (write(terminal.fd(), p, 1) != 1) break;
    std::string line;
    ScopeGuard wipeOnError([&line]() noexcept { WipeString(line); });
    line.reserve(256);
    char c = 0;
    for (;;) {
        const ssize_t got = read(terminal.fd(), &c, 1);
        if (got < 0) throw Failure(ExitStatus::kKey, "the key: cannot read the terminal");
        if (got == 0 || c == '\n' || c == '\r') break;
        if (line.size() == line.capacity()) ReserveWiped(line, line.size() + 1);
        line.push_back(c);
    }
    c = 0;
    wipeOnError.Dismiss();
    return line;
}

bool StandardErrorIsTerminal() noexcept { return isatty(STDERR_FILENO) == 1; }

}  // namespace varnel::cli
