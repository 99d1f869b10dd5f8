#include "cli/platformfiles.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/failure.h"

namespace varnel::cli {
namespace {

Failure OutputError(const std::string& path, const char* what, int error) {
    return Failure(ExitStatus::kInputOutput, path + ": " + what + ": " + std::strerror(error));
}

// The mode the output gets: an existing file's own, or what a new file gets
// under the umask.
mode_t OutputMode(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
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

// A temporary file beside the output, in the same folder so that rename
// replaces the output in one step; the output is untouched until Commit.
// A symbolic link is followed: the file it leads to is replaced.
class FileOutput final : public Output {
public:
    explicit FileOutput(const std::string& path)
        : path_(path), target_(FollowLinks(path)), temporary_(target_ + ".varnel-XXXXXX") {
        const int fd = mkstemp(temporary_.data());
        if (fd < 0) throw OutputError(path_, "cannot create a temporary file beside it", errno);
        file_ = fdopen(fd, "wb");
        if (!file_) {
            const int error = errno;
            close(fd);
            unlink(temporary_.c_str());
            throw OutputError(path_, "cannot write", error);
        }
    }
    ~FileOutput() override {
        if (file_) std::fclose(file_);
        if (!committed_) unlink(temporary_.c_str());
    }

    void Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw OutputError(path_, "cannot write", errno);
    }

    void Commit() override {
        std::FILE* const file = file_;
        file_ = nullptr;
        const bool written =
            std::fflush(file) == 0 && fchmod(fileno(file), OutputMode(target_)) == 0 && fsync(fileno(file)) == 0;
        const int error = errno;
        if (std::fclose(file) != 0 || !written) throw OutputError(path_, "cannot write", written ? errno : error);
        if (rename(temporary_.c_str(), target_.c_str()) != 0) throw OutputError(path_, "cannot replace", errno);
        committed_ = true;
    }

private:
    std::string path_;  // as the user named it, for messages
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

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

void UseBinaryStandardStreams() {}

std::unique_ptr<Output> OpenFileOutput(const std::string& path) { return std::make_unique<FileOutput>(path); }

}  // namespace varnel::cli
