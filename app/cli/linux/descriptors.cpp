/*
 * Puts placeholders on standard descriptors that are closed, and later refuses options that name
 * one of them. Both steps share gClosedAtStart: once a placeholder stands, fcntl finds the
 * descriptor open, and only the flag still tells. HoldClosedStandardDescriptors must therefore run
 * before CheckNamedDescriptors, and before anything else opens a file.
 */
#include "cli/linux/descriptors.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "cli/failure.h"

namespace varnel::cli {
namespace {

std::array<bool, 3> gClosedAtStart{};

bool IsOpen(int fd) noexcept { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

bool WasClosedAtStart(int fd) noexcept {
    return fd >= 0 && fd < static_cast<int>(gClosedAtStart.size()) && gClosedAtStart[static_cast<std::size_t>(fd)];
}

// A descriptor numbered fd that reads nothing and takes no writes. The
// lower ones are open already, so open(2) gives fd itself.
void HoldPlace(int fd) noexcept {
    // Writes to an O_PATH descriptor fail with EBADF, where a writable /dev/null would swallow
    // them without an error.
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_PATH;
    int held = open("/dev/null", flags);
    if (held < 0) held = open("/", O_PATH);
    if (held >= 0 && held != fd) {
        dup2(held, fd);
        close(held);
    }
}

void CheckKeyDescriptor(int fd) {
    const std::string source = "key descriptor " + std::to_string(fd);
    const int flags = fcntl(fd, F_GETFL);
    // With 0 closed at the start, --key-fd 0 meets the read-only placeholder, which passes both
    // tests of flags; only WasClosedAtStart refuses it.
    if (flags < 0 || WasClosedAtStart(fd))
        throw Failure(ExitStatus::kKey, source + ": not open (3<PATH opens PATH as descriptor 3 for the program)");
    // An O_PATH descriptor shows the access bits of O_RDONLY, so it needs a test of its own.
    if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_WRONLY)
        throw Failure(ExitStatus::kKey, source + ": not open for reading");
}

}  // namespace

void HoldClosedStandardDescriptors() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (IsOpen(fd)) continue;
        gClosedAtStart[static_cast<std::size_t>(fd)] = true;
        HoldPlace(fd);
    }
}

void CheckNamedDescriptors(const Options& options) {
    if (options.keyFd) CheckKeyDescriptor(*options.keyFd);
    if (options.keyFile == "-" && WasClosedAtStart(STDIN_FILENO))
        throw Failure(ExitStatus::kKey, "the key: (standard input): closed: there is no key to read");
    if (options.input == "-" && WasClosedAtStart(STDIN_FILENO))
        throw Failure(ExitStatus::kInputOutput, "(standard input): closed: there is no text to read");
    if (options.output == "-" && WasClosedAtStart(STDOUT_FILENO))
        throw Failure(ExitStatus::kInputOutput, "(standard output): closed: the result cannot be written");
}

}  // namespace varnel::cli
