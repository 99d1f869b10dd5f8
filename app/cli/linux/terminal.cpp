#include "cli/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/linux/endingsignals.h"

namespace varnel::cli {
namespace {

// For Ctrl+Z (SIGTSTP) during the prompt: the terminal gets its echo back
// while the program is stopped, for the shell; once it goes on (fg), echo
// is off again and what was typed before is dropped, so the key is asked
// for again from the start. Never echo a typed key.
int gTerminal = -1;
termios gSaved{};
termios gHidden{};
volatile std::sig_atomic_t gAskAgain = 0;

void HandleStopAtPrompt();

// Only async-signal-safe calls here.
extern "C" void StopAtPrompt(int) {
    const int savedErrno = errno;
    tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
    // The program stops here, and goes on from here when continued.
    RaiseAsDefault(SIGTSTP);
    HandleStopAtPrompt();
    tcsetattr(gTerminal, TCSAFLUSH, &gHidden);
    gAskAgain = 1;
    errno = savedErrno;
}

// Without SA_RESTART: the read of the terminal is cut short (EINTR) and the
// prompt starts again.
void HandleStopAtPrompt() {
    struct sigaction action {};
    action.sa_handler = StopAtPrompt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
}

void WriteAll(int fd, const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(fd, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// /dev/tty with echo off for as long as it lives.
class HiddenTerminal {
public:
    HiddenTerminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) {
            Close();
            throw Failure(ExitStatus::kKey, "the key: no terminal to type it on: give it with --key-file or --key-fd");
        }
        termios hidden = saved_;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        gTerminal = fd_;
        gSaved = saved_;
        gHidden = hidden;
        gAskAgain = 0;
        RestoreOnSignal(fd_, saved_);
        HandleStopAtPrompt();
        tcsetattr(fd_, TCSAFLUSH, &hidden);
    }
    ~HiddenTerminal() {
        std::signal(SIGTSTP, SIG_DFL);
        tcsetattr(fd_, TCSAFLUSH, &saved_);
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
    WriteAll(terminal.fd(), prompt);
    std::string line;
    ScopeGuard wipeLine([&line]() noexcept { WipeString(line); });
    line.reserve(256);
    char c = 0;
    const ScopeGuard wipeByte([&c]() noexcept { WipeObject(c); });
    for (;;) {
        if (gAskAgain) {
            gAskAgain = 0;
            WipeString(line);
            line.clear();
            WriteAll(terminal.fd(), "\nvarnel-cli: stopped at the prompt: type the key again from the start\n");
            WriteAll(terminal.fd(), prompt);
        }
        const ssize_t got = read(terminal.fd(), &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Failure(ExitStatus::kKey, "the key: cannot read the terminal");
        if (got == 0) {
            // End of input (Ctrl+D) types no line break, which echo would show.
            WriteAll(terminal.fd(), "\n");
            break;
        }
        if (c == '\n' || c == '\r') break;
        if (line.size() == line.capacity()) ReserveWiped(line, line.size() + 1);
        line.push_back(c);
    }
    wipeLine.Dismiss();
    return line;
}

bool StandardErrorIsTerminal() noexcept { return isatty(STDERR_FILENO) == 1; }

}  // namespace varnel::cli
