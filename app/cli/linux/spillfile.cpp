#include "cli/spillfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cli/failure.h"

namespace varnel::cli {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

Failure SpillError(const std::string& folder, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput,
                   "(standard output): " + std::string(what) + " in " + folder + ": " + std::strerror(error));
}

int Descriptor(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

}  // namespace

SpillFile::SpillFile() : folder_(TemporaryFolder()) {
    // No name in any folder: the kernel frees it at the last close.
    const int fd = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) throw SpillError(folder_, "cannot make a temporary file", errno);
    handle_ = fd;
}

SpillFile::~SpillFile() { close(Descriptor(handle_)); }

void SpillFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(Descriptor(handle_), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw SpillError(folder_, "cannot write the temporary file", written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SpillFile::Rewind() {
    if (lseek(Descriptor(handle_), 0, SEEK_SET) != 0)
        throw SpillError(folder_, "cannot read the temporary file", errno);
}

std::size_t SpillFile::Read(char* to, std::size_t size) {
    for (;;) {
        const ssize_t got = read(Descriptor(handle_), to, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw SpillError(folder_, "cannot read the temporary file", errno);
    }
}

}  // namespace varnel::cli
