#include "platform/posix/replacefile.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace varnel::posix {
namespace {

constexpr const char* kAccessList = "system.posix_acl_access";
// As many links as the kernel follows before it gives up (ELOOP).
constexpr int kMostLinks = 40;

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::optional<std::string> RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether folder is this process's folder of descriptors: /proc/PID/fd or
// /proc/PID/task/TID/fd, however the path reached it (/dev/fd,
// /proc/self, /proc/thread-self).
bool IsOwnDescriptorFolder(std::string_view folder) {
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (!folder.starts_with(own) || !folder.ends_with("/fd")) return false;
    const std::string_view middle = folder.substr(own.size(), folder.size() - own.size() - 2);
    return middle == "/" || (middle.starts_with("/task/") && middle.size() > 7 &&
                             AllDigits(middle.substr(6, middle.size() - 7)) && middle.back() == '/');
}

// The kernel's rule for shared folders (fs.protected_symlinks), applied
// whatever the system's setting: in a sticky folder that others may write,
// a link is followed only if it is the user's own or the folder owner's.
void CheckLinkMayBeFollowed(const std::string& folder, const struct stat& link) {
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) return;
    const bool shared = (folderStatus.st_mode & S_ISVTX) != 0 && (folderStatus.st_mode & S_IWOTH) != 0;
    if (!shared || link.st_uid == ::geteuid() || link.st_uid == folderStatus.st_uid) return;
    throw FileError("cannot write through the symbolic link",
                    "it belongs to another user in a shared folder (" + folder + "), where links are not followed");
}

// Follows the links at the end of path by hand, to judge them, not to
// write through them. What it finds: the descriptor that path names, if it
// is one of this process's; the path with every link resolved (a link that
// leads nowhere names the file to make); or nothing where the path cannot
// be resolved, which the kernel then reports.
struct Walked {
    std::optional<int> descriptor;
    std::optional<std::string> resolved;
};

Walked WalkLinks(std::string path) {
    for (int links = 0; links <= kMostLinks; ++links) {
        const auto [folder, name] = SplitFolder(path);
        const std::optional<std::string> realFolder = RealPath(folder);
        if (!realFolder || name.empty() || name == "." || name == "..") return {};
        if (IsOwnDescriptorFolder(*realFolder) && AllDigits(name)) {
            int fd = -1;
            std::from_chars(name.data(), name.data() + name.size(), fd);
            return {fd, std::nullopt};
        }
        const std::string full = (*realFolder == "/" ? "" : *realFolder) + "/" + name;
        struct stat status {};
        if (::lstat(full.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return {std::nullopt, full};
        CheckLinkMayBeFollowed(*realFolder, status);
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(full.c_str(), target.data(), target.size());
        if (length < 0) return {};
        target.resize(static_cast<std::size_t>(length));
        path = !target.empty() && target.front() == '/' ? target : *realFolder + "/" + target;
    }
    throw FileError("cannot follow the links", ELOOP);
}

// The umask, without changing it even for an instant (other threads may
// make files meanwhile).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Holds every signal back on this thread while it lives: for the steps
// that must not be cut in two, naming a file and moving it into place.
class SignalsBlocked {
public:
    SignalsBlocked() noexcept {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

std::string RandomName(const std::string& base) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        const auto seed = static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::time(nullptr));
        std::memcpy(random, &seed, std::min(sizeof seed, sizeof random));
    }
    std::string name = "." + base + ".varnel-";
    for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

// A new file named in folder, open for writing, that nobody else may open.
UniqueFd CreateNamed(int folder, const std::string& base, int access, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomName(base);
        UniqueFd fd(::openat(folder, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Valid() || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

bool IsUnnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::vector<char> AttributeNames(const std::string& path) {
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return {};
            throw FileError("cannot read its attributes", errno);
        }
        std::vector<char> names(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) throw FileError("cannot read its attributes", errno);
    }
}

// Copies the extended attributes of the file at from (the access list
// among them) to the open file to. Attributes that only the system may
// set (security.*, trusted.*) are copied where allowed; the access list and
// the user's own attributes must be.
void CopyAttributes(const std::string& from, int to) {
    const std::vector<char> names = AttributeNames(from);
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::vector<char> value(256);
        ssize_t size = -1;
        for (;;) {
            size = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE) break;
            value.resize(value.size() * 4);
        }
        const bool needed = name == kAccessList || name.starts_with("user.");
        if (size < 0) {
            if (needed) throw FileError("cannot read its attributes", errno);
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0 && needed)
            throw FileError("cannot keep its attributes", errno);
    }
}

}  // namespace

FileError::FileError(const std::string& action, int error) : FileError(action, std::string(std::strerror(error))) {
    error_ = error;
}

FileError::FileError(const std::string& action, const std::string& reason)
    : std::runtime_error(action + ": " + reason), action_(action), reason_(reason), error_(0) {}

OutputTarget ExamineOutput(const std::string& path) {
    const Walked walked = WalkLinks(path);
    if (walked.descriptor) return {OutputTarget::Kind::kDescriptor, *walked.descriptor};
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {OutputTarget::Kind::kFile};
    if (S_ISDIR(status.st_mode)) return {OutputTarget::Kind::kFolder};
    if (S_ISSOCK(status.st_mode)) return {OutputTarget::Kind::kSocket};
    return {S_ISREG(status.st_mode) ? OutputTarget::Kind::kFile : OutputTarget::Kind::kSpecial};
}

int OpenSpecialForWriting(const std::string& path) {
    WalkLinks(path);
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

FileReplacement::FileReplacement(const std::string& path, std::optional<unsigned> newFileAtMost,
                                 TemporaryNameWatch watch)
    : newFileAtMost_(newFileAtMost), watch_(watch) {
    const Walked walked = WalkLinks(path);
    target_ = UniqueFd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (target_.Valid()) {
        FindExisting(path);
    } else if (errno == ENOENT) {
        FindNew(walked.resolved.value_or(path));
    } else {
        throw FileError("cannot open", errno);
    }
    OpenTemporary();
}

FileReplacement::~FileReplacement() { RemoveNamedTemporary(); }

// The file as the kernel found it, and where it lies: its folder and name
// come from the open file, so that a link swapped in meanwhile changes
// nothing.
void FileReplacement::FindExisting(const std::string& path) {
    struct stat status {};
    if (::fstat(target_.Get(), &status) != 0) throw FileError("cannot open", errno);
    if (S_ISDIR(status.st_mode)) throw FileError("cannot replace", "it is a folder");
    if (!S_ISREG(status.st_mode)) throw FileError("cannot replace", "it is not a regular file");
    if (::faccessat(AT_FDCWD, ProcPath(target_.Get()).c_str(), W_OK, AT_EACCESS) != 0)
        throw FileError("cannot replace",
                        errno == EACCES ? std::string("you may not write to it") : std::strerror(errno));
    std::string real(PATH_MAX, '\0');
    const ssize_t length = ::readlink(ProcPath(target_.Get()).c_str(), real.data(), real.size());
    if (length <= 0 || real.front() != '/') throw FileError("cannot replace", "its folder cannot be found");
    real.resize(static_cast<std::size_t>(length));
    auto [folder, name] = SplitFolder(real);
    folder_ = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat there {};
    if (!folder_.Valid() || ::fstatat(folder_.Get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(there, status))
        throw FileError("cannot replace", path + " moved while it was opened");
    name_ = std::move(name);
}

void FileReplacement::FindNew(const std::string& path) {
    auto [folder, name] = SplitFolder(path);
    folder_ = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.Valid()) {
        if (errno == ENOENT || errno == ENOTDIR) throw FileError("cannot create it", "there is no folder " + folder);
        throw FileError("cannot create it", errno);
    }
    if (name.empty()) throw FileError("cannot replace", "it is a folder");
    name_ = std::move(name);
}

// Readable by nobody else (0600) until Commit gives it the final mode.
void FileReplacement::OpenTemporary() {
    temporary_ = UniqueFd(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (temporary_.Valid()) return;
    if (!IsUnnamedRefused(errno)) throw FileError("cannot create a temporary file beside it", errno);
    const SignalsBlocked blocked;
    std::string name;
    temporary_ = CreateNamed(folder_.Get(), name_, O_WRONLY, name);
    if (!temporary_.Valid()) throw FileError("cannot create a temporary file beside it", errno);
    temporaryName_ = std::move(name);
    if (watch_.named) watch_.named(folder_.Get(), temporaryName_.c_str());
}

void FileReplacement::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(temporary_.Get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw FileError("cannot write", written < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// An existing file's owner and group stay where the user may give them
// (chown needs privileges that a user changing their own file lacks: the
// file is then theirs), and its mode and attributes. The owner first:
// chown clears the set-user-ID bits that the mode then sets; the
// attributes last, as the access list sets the mode's group bits.
void FileReplacement::TakeOverAttributes() {
    const int fd = temporary_.Get();
    struct stat there {};
    const bool present = ::fstatat(folder_.Get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target_.Valid()) {
        // Something made meanwhile under the name: a device or FIFO is never replaced.
        if (present && !S_ISREG(there.st_mode)) throw FileError("cannot replace", "it is no longer a regular file");
        const mode_t atMost = newFileAtMost_ ? static_cast<mode_t>(*newFileAtMost_) : 07777;
        if (::fchmod(fd, 0666 & ~CurrentUmask() & atMost) != 0) throw FileError("cannot write", errno);
        // A list inherited from the folder's default would widen a file narrowed on purpose.
        if (newFileAtMost_ && ::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
            throw FileError("cannot write", errno);
        return;
    }
    struct stat status {};
    if (::fstat(target_.Get(), &status) != 0) throw FileError("cannot replace", errno);
    if (!present || !SameFile(there, status)) {
        const bool special = present && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode);
        throw FileError("cannot replace", special ? "it is no longer a regular file"
                                                  : "another file took its place while the command ran");
    }
    if (::fchown(fd, status.st_uid, status.st_gid) != 0 && errno != EPERM) throw FileError("cannot write", errno);
    if (::fchmod(fd, status.st_mode & 07777) != 0) throw FileError("cannot write", errno);
    CopyAttributes(ProcPath(target_.Get()), fd);
}

// Gives the unnamed file a name beside the target, for rename.
void FileReplacement::NameTemporary() {
    const std::string byProc = ProcPath(temporary_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = RandomName(name_);
        // AT_EMPTY_PATH needs a privilege that /proc/self/fd does not.
        int linked = ::linkat(temporary_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH);
        if (linked != 0 && errno != EEXIST)
            linked = ::linkat(AT_FDCWD, byProc.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            temporaryName_ = std::move(name);
            if (watch_.named) watch_.named(folder_.Get(), temporaryName_.c_str());
            return;
        }
        if (errno != EEXIST) throw FileError("cannot create a temporary file beside it", errno);
    }
    throw FileError("cannot create a temporary file beside it", EEXIST);
}

void FileReplacement::Commit() {
    TakeOverAttributes();
    if (::fsync(temporary_.Get()) != 0) throw FileError("cannot write", errno);
    {
        const SignalsBlocked blocked;
        if (temporaryName_.empty()) NameTemporary();
        if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0)
            throw FileError("cannot replace", errno);
        temporaryName_.clear();
        if (watch_.unnamed) watch_.unnamed();
    }
    if (temporary_.Close() != 0) throw FileError("cannot write", errno);
}

void FileReplacement::RemoveNamedTemporary() noexcept {
    if (temporaryName_.empty()) return;
    const SignalsBlocked blocked;
    ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    temporaryName_.clear();
    if (watch_.unnamed) watch_.unnamed();
}

UniqueFd OpenScratchFile(const std::string& folder) {
    int error = 0;
    for (const std::string& where : {folder, std::string("/tmp")}) {
        UniqueFd fd(::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (fd.Valid()) return fd;
        if (!error) error = errno;
        if (IsUnnamedRefused(errno)) {
            // The portable way: a name that is gone as soon as it is made.
            const UniqueFd place(::open(where.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            std::string name;
            const SignalsBlocked blocked;
            fd = place.Valid() ? CreateNamed(place.Get(), "scratch", O_RDWR, name) : UniqueFd();
            if (fd.Valid()) {
                ::unlinkat(place.Get(), name.c_str(), 0);
                return fd;
            }
        }
        if (where == "/tmp") break;
    }
    throw FileError("cannot make a temporary file in " + folder, error);
}

}  // namespace varnel::posix
