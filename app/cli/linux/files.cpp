#include "cli/platformfiles.h"

#include <cerrno>
#include <charconv>
#include <climits>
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

namespace varnel::cli {
namespace {

Failure OutputError(const std::string& path, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + std::strerror(error));
}

// The permission bits of a new file: what the umask leaves, and no more
// than atMost.
mode_t NewFileMode(std::optional<unsigned> atMost) {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask & (atMost ? static_cast<mode_t>(*atMost) : 07777);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw OutputError(path, "cannot write", errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that path names, through any symbolic links: replacing a link by
// the output would cut it from the file that it stands for, where a user,
// as with an editor, expects the file to change and the link to stay. A
// link that leads nowhere names the file to create.
std::string FollowLinks(std::string path) {
    // As many links as the kernel follows before it gives up (ELOOP).
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) throw OutputError(path, "cannot read the link", errno);
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the link's folder.
        const std::size_t slash = path.rfind('/');
        path = (!target.empty() && target.front() == '/') || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
    throw OutputError(path, "cannot follow the links", ELOOP);
}

// The output to a regular file, or to a name where there is none yet: the
// result goes to a file in the same folder, so that rename puts it in place
// in one step; the output is untouched until Commit. A symbolic link is
// followed: the file it leads to is replaced.
//
// The file has no name until Commit (O_TMPFILE): whatever ends the program
// before then, a signal, SIGKILL or a power cut, leaves nothing named
// behind. Where the file system refuses unnamed files, a named one is made
// and removed on error and by the ending signals.
class ReplacingOutput final : public Output {
public:
    ReplacingOutput(const std::string& path, std::optional<unsigned> newFileAtMost)
        : path_(path), target_(FollowLinks(path)), newFileAtMost_(newFileAtMost) {
        fd_ = open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ < 0) OpenNamed();
    }
    ~ReplacingOutput() override {
        if (fd_ >= 0) close(fd_);
        if (!temporary_.empty()) {
            unlink(temporary_.c_str());
            ForgetRemoveOnSignal();
        }
    }
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;

    void Write(std::string_view bytes) override { WriteAll(fd_, bytes, path_); }

    void Commit() override {
        TakeOverOwnerAndMode();
        if (fsync(fd_) != 0) throw OutputError(path_, "cannot write", errno);
        // Naming the file and moving it onto the output are not cut in two
        // by a signal, which would leave the name behind.
        const EndingSignalsBlocked blocked;
        if (temporary_.empty()) LinkUnnamed();
        if (rename(temporary_.c_str(), target_.c_str()) != 0) throw OutputError(path_, "cannot replace", errno);
        temporary_.clear();
        ForgetRemoveOnSignal();
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) throw OutputError(path_, "cannot write", errno);
    }

private:
    std::string TemporaryName(unsigned attempt) const {
        return target_ + ".varnel-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    }

    void OpenNamed() {
        const EndingSignalsBlocked blocked;
        std::string name = target_ + ".varnel-XXXXXX";
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) throw OutputError(path_, "cannot create a temporary file beside it", errno);
        temporary_ = std::move(name);
        RemoveOnSignal(temporary_.c_str());
    }

    // Gives the unnamed file a name beside the output, for rename.
    void LinkUnnamed() {
        const std::string byProc = "/proc/self/fd/" + std::to_string(fd_);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::string name = TemporaryName(attempt);
            // AT_EMPTY_PATH needs a privilege that /proc/self/fd does not.
            int linked = linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            if (linked != 0 && errno != EEXIST)
                linked = linkat(AT_FDCWD, byProc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
            if (linked == 0) {
                temporary_ = std::move(name);
                RemoveOnSignal(temporary_.c_str());
                return;
            }
            if (errno != EEXIST) throw OutputError(path_, "cannot create a temporary file beside it", errno);
        }
        throw OutputError(path_, "cannot create a temporary file beside it", EEXIST);
    }

    // An existing file's owner, group and mode stay; chown needs privileges
    // that a user changing their own file lacks (EPERM), and that is no
    // failure: the file is then theirs. The owner first: chown clears the
    // set-user-ID bits that the mode may then set.
    void TakeOverOwnerAndMode() {
        struct stat status {};
        mode_t mode = 0;
        if (stat(target_.c_str(), &status) == 0) {
            // Made a device or FIFO while the command ran: never replaced.
            if (!S_ISREG(status.st_mode))
                throw Failure(ExitStatus::kInputOutput, path_ + ": cannot replace: no longer a regular file");
            if (fchown(fd_, status.st_uid, status.st_gid) != 0 && errno != EPERM)
                throw OutputError(path_, "cannot write", errno);
            mode = status.st_mode & 07777;
        } else {
            mode = NewFileMode(newFileAtMost_);
        }
        if (fchmod(fd_, mode) != 0) throw OutputError(path_, "cannot write", errno);
    }

    std::string path_;  // as the user named it, for messages
    std::string target_;
    std::optional<unsigned> newFileAtMost_;
    std::string temporary_;  // the file's name while it has one
    int fd_ = -1;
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

// A name of a descriptor that this process has open already (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N): the user means that descriptor, as a shell's
// redirection does, wherever it leads. Renaming a file onto such a name
// would replace the file that standard output is (a shell would go on
// writing to a file that no longer has a name), and opening it anew would
// write from its start; the descriptor itself writes where it stands.
std::optional<int> DescriptorNamed(const std::string& path) {
    std::optional<int> fd;
    if (path == "/dev/stdin") fd = STDIN_FILENO;
    if (path == "/dev/stdout") fd = STDOUT_FILENO;
    if (path == "/dev/stderr") fd = STDERR_FILENO;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (fd || !path.starts_with(prefix)) continue;
        const std::string_view number = std::string_view(path).substr(prefix.size());
        int parsed = -1;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
        if (error == std::errc() && end == number.data() + number.size()) fd = parsed;
    }
    return fd;
}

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

bool IsExistingNonRegular(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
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

std::unique_ptr<Output> OpenFileOutput(const std::string& path, std::optional<unsigned> newFileAtMost) {
    if (const std::optional<int> named = DescriptorNamed(path)) {
        const int fd = WritableDescriptor(*named, path);
        return std::make_unique<InPlaceOutput>([fd] { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }, path);
    }
    if (IsExistingNonRegular(path))
        return std::make_unique<InPlaceOutput>([path] { return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC); },
                                               path);
    return std::make_unique<ReplacingOutput>(path, newFileAtMost);
}

}  // namespace varnel::cli
