#include "cli/platformfiles.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/failure.h"
#include "cli/heldoutput.h"
#include "cli/linux/endingsignals.h"
#include "platform/posix/replacefile.h"

namespace varnel::cli {
namespace {

Failure OutputError(const std::string& path, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + std::strerror(error));
}

Failure OutputFailure(const std::string& path, const posix::FileError& error) {
    return Failure(ExitStatus::kInputOutput, path + ": " + error.what());
}

// The output to a regular file, or to a name where there is none yet,
// replaced by the rules of posix::FileReplacement; a named temporary file
// is removed by the ending signals as well.
class ReplacingOutput final : public Output {
public:
    ReplacingOutput(const std::string& path, std::optional<unsigned> newFileAtMost) : path_(path) {
        constexpr posix::TemporaryNameWatch kRemovedBySignals{
            [](int folder, const char* name) noexcept { RemoveOnSignal(folder, name); },
            []() noexcept { ForgetRemoveOnSignal(); }};
        try {
            replacement_.emplace(path, newFileAtMost, kRemovedBySignals);
        } catch (const posix::FileError& e) {
            throw OutputFailure(path_, e);
        }
    }

    void Write(std::string_view bytes) override {
        try {
            replacement_->Write(bytes);
        } catch (const posix::FileError& e) {
            throw OutputFailure(path_, e);
        }
    }

    void Commit() override {
        try {
            replacement_->Commit();
        } catch (const posix::FileError& e) {
            throw OutputFailure(path_, e);
        }
    }

private:
    std::string path_;  // as the user named it, for messages
    std::optional<posix::FileReplacement> replacement_;
};

// A device, FIFO or socket is never replaced (a device node turned into a
// regular file, a FIFO's reader left waiting): it is opened as it is, once
// every line has converted, and written as standard output is. open gives
// a descriptor of the output's own, which this closes.
class InPlaceOutput final : public Output {
public:
    InPlaceOutput(std::function<int()> open, const std::string& path) : path_(path) {
        held_ = HeldOutput([this, open = std::move(open)] { return Open(open()); }, path_);
    }
    ~InPlaceOutput() override {
        held_.reset();
        if (stream_) std::fclose(stream_);
    }
    InPlaceOutput(const InPlaceOutput&) = delete;
    InPlaceOutput& operator=(const InPlaceOutput&) = delete;

    void Write(std::string_view bytes) override { held_->Write(bytes); }
    void Commit() override {
        held_->Commit();
        std::FILE* const stream = stream_;
        stream_ = nullptr;
        if (std::fclose(stream) != 0) throw OutputError(path_, "cannot write", errno);
    }

private:
    std::FILE* Open(int fd) {
        if (fd < 0) throw OutputError(path_, "cannot open", errno);
        stream_ = fdopen(fd, "wb");
        if (!stream_) {
            const int error = errno;
            close(fd);
            throw OutputError(path_, "cannot open", error);
        }
        // No stdio buffer: it would hold a copy of the text, freed unwiped.
        setvbuf(stream_, nullptr, _IONBF, 0);
        return stream_;
    }

    std::string path_;
    std::FILE* stream_ = nullptr;
    std::unique_ptr<Output> held_;
};

// The descriptor that -o names, if it can take the output: said before the
// key is asked, as a closed or read-only one never will.
int WritableDescriptor(int fd, const std::string& path) {
    const int flags = fcntl(fd, F_GETFL);
    const std::string descriptor = path + ": descriptor " + std::to_string(fd);
    if (flags < 0) throw Failure(ExitStatus::kInputOutput, descriptor + " is not open");
    if ((flags & O_ACCMODE) == O_RDONLY)
        throw Failure(ExitStatus::kInputOutput, descriptor + " is not open for writing");
    return fd;
}

}  // namespace

bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int OpenUnbuffered(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }

long ReadUnbuffered(int fd, char* to, std::size_t size) {
    ssize_t read = 0;
    do read = ::read(fd, to, size);
    while (read < 0 && errno == EINTR);
    return static_cast<long>(read);
}

void CloseUnbuffered(int fd) { close(fd); }

std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string SystemErrorText(int error) { return std::strerror(error); }

void UseBinaryStandardStreams() {}

// A name of a descriptor that this process has open already (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, however spelt): the user means that
// descriptor, as a shell's redirection does, wherever it leads. Renaming a
// file onto such a name would replace the file that standard output is (a
// shell would go on writing to a file that no longer has a name), and
// opening it anew would write from its start; the descriptor itself writes
// where it stands.
std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> newFileAtMost) {
    posix::OutputTarget target{};
    try {
        target = posix::ExamineOutput(path);
    } catch (const posix::FileError& e) {
        throw OutputFailure(path, e);
    }
    switch (target.kind) {
    case posix::OutputTarget::Kind::kDescriptor: {
        const int fd = WritableDescriptor(target.descriptor, path);
        return std::make_unique<InPlaceOutput>([fd] { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }, path);
    }
    case posix::OutputTarget::Kind::kSpecial:
        return std::make_unique<InPlaceOutput>([path] { return posix::OpenSpecialForWriting(path); }, path);
    case posix::OutputTarget::Kind::kSocket:
        // open(2) refuses it (ENXIO, "No such device or address"): said
        // plainly, before the key is asked.
        throw Failure(ExitStatus::kInputOutput, path + ": is a socket, which cannot be opened as a file");
    case posix::OutputTarget::Kind::kFolder:
        throw Failure(ExitStatus::kInputOutput, path + ": is a folder, not a file");
    case posix::OutputTarget::Kind::kFile:
        break;
    }
    return std::make_unique<ReplacingOutput>(path, newFileAtMost);
}

}  // namespace varnel::cli
