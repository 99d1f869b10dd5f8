/*
 * Holds output in a nameless temporary file until it is copied whole to a stdio stream. Write
 * appends through the descriptor, and CopyTo then has the kernel move the bytes with sendfile, or
 * copies them through a buffer when sendfile refuses the output. Both rely on the one descriptor
 * that the constructor opens and the destructor closes. Failures are thrown as Failure with
 * kInputOutput, their text starting with the output's name.
 */
#include "cli/spillfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>
#include <utility>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "platform/posix/replacefile.h"

namespace varnel::cli {
namespace {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder && *folder ? folder : "/tmp";
}

Failure SpillError(const std::string& output, const std::string& folder, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, output + ": " + what + " in " + folder + ": " + std::strerror(error));
}

Failure WriteError(const std::string& output, int error) {
    return Failure(ExitStatus::kInputOutput, output + ": cannot write: " + std::strerror(error));
}

int Descriptor(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

// For an output that sendfile does not write to.
void CopyByReading(int from, int to, const std::string& output, const std::string& folder) {
    // One buffer of 1 MiB serves each round; the guard wipes it on return and on a throw alike.
    std::string buffer(std::size_t{1} << 20, '\0');
    const ScopeGuard wipe([&buffer]() noexcept { WipeString(buffer); });
    // CopyTo's seek for the size left the offset at the end, where the first read would return 0
    // and nothing would be copied.
    if (lseek(from, 0, SEEK_SET) != 0) throw SpillError(output, folder, "cannot read the temporary file", errno);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SpillError(output, folder, "cannot read the temporary file", errno);
        if (got == 0) return;
        for (std::string_view rest(buffer.data(), static_cast<std::size_t>(got)); !rest.empty();) {
            const ssize_t written = write(to, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            // A write that returns 0 sets no errno, so EIO stands in.
            if (written <= 0) throw WriteError(output, written < 0 ? errno : EIO);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

}  // namespace

SpillFile::SpillFile(std::string outputName) : outputName_(std::move(outputName)), folder_(TemporaryFolder()) {
    // No name in any folder: the system frees it at the last close.
    try {
        // Release leaves the descriptor to this object, whose destructor closes it.
        handle_ = posix::OpenScratchFile(folder_).Release();
    } catch (const posix::FileError& e) {
        throw Failure(ExitStatus::kInputOutput, outputName_ + ": " + e.what());
    }
}

SpillFile::~SpillFile() { close(Descriptor(handle_)); }

void SpillFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(Descriptor(handle_), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throw SpillError(outputName_, folder_, "cannot write the temporary file", written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SpillFile::CopyTo(std::FILE* out) {
    errno = 0;
    // What stdio still buffers must go out first, as the copy writes to the descriptor beneath it.
    if (std::fflush(out) != 0) throw WriteError(outputName_, errno);
    const int to = fileno(out);
    const off_t size = lseek(Descriptor(handle_), 0, SEEK_END);
    if (size < 0) throw SpillError(outputName_, folder_, "cannot read the temporary file", errno);
    // The kernel copies from file to file or pipe without the bytes passing
    // through this process.
    off_t at = 0;
    // One sendfile call moves at most 2,147,479,552 bytes and advances at by what it sent:
    // 5,000,000,000 bytes take at least three calls.
    while (at < size) {
        const ssize_t sent = sendfile(to, Descriptor(handle_), &at, static_cast<std::size_t>(size - at));
        if (sent > 0 || (sent < 0 && errno == EINTR)) continue;
        // Only with nothing sent yet: CopyByReading starts at byte 0 and would repeat what had
        // gone out.
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS) && at == 0)
            return CopyByReading(Descriptor(handle_), to, outputName_, folder_);
        throw WriteError(outputName_, sent < 0 ? errno : EIO);
    }
}

}  // namespace varnel::cli
