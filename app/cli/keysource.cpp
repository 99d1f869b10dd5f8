#include "cli/keysource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/platformfiles.h"
#include "cli/standarderror.h"
#include "cli/terminal.h"
#include "cli/unicode.h"
#include "commands/commands.h"
#include "commands/textbytes.h"

namespace varnel::cli {
namespace {

// Far beyond any key (56 bytes at most): a key file that is some other file
// is not read whole.
constexpr std::size_t kLongestKeyLine = 4096;

// --key-file's name of standard input, whose descriptor is 0 on every platform.
constexpr std::string_view kStandardStream = "-";
constexpr int kStandardInputDescriptor = 0;

Failure KeyError(const std::string& source, const std::string& message) {
    return Failure(ExitStatus::kKey, source + ": " + message);
}

// Where the key's line ends. The bytes after it on a descriptor are not
// ours: they may be the text itself (--key-fd 0), so the line is read one
// byte at a time straight into the line, which is reserved once and wiped,
// never through a C library buffer that would take more (and keep a copy of
// the key, and of what follows it, in memory that is freed unwiped).
enum class LineEnd {
    kLineFeed,      // at "\n"; a "\r" before it is dropped
    kAnyLineBreak,  // at "\n" or "\r": a file that is closed after it
};

std::string FirstLine(int fd, const std::string& source, LineEnd end) {
    std::string line;
    ScopeGuard wipeOnError([&line]() noexcept { WipeString(line); });
    line.reserve(kLongestKeyLine);
    char c = 0;
    const ScopeGuard wipeByte([&c]() noexcept { WipeObject(c); });
    for (;;) {
        const long got = ReadUnbuffered(fd, &c, 1);
        if (got < 0) throw KeyError(source, "cannot read: " + SystemErrorText(errno));
        if (got == 0 || c == '\n' || (c == '\r' && end == LineEnd::kAnyLineBreak)) break;
        if (line.size() == kLongestKeyLine) throw KeyError(source, "the first line is too long to be a key");
        line.push_back(c);
    }
    if (end == LineEnd::kLineFeed && !line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
    wipeOnError.Dismiss();
    return line;
}

#ifndef _WIN32
// A key file that the group or others can read is no secret from them:
// used all the same, as it may be shared on purpose, but said, as ssh says
// it of its keys. The file's own permissions (a pipe or device has none
// that a user sets).
void WarnIfOthersCanRead(int fd, const std::string& source) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & (S_IRGRP | S_IROTH)) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    Say("warning: " + source + ": others can read it (mode " + mode + "); chmod go-rw makes it yours alone");
}
#endif

std::string KeyFromFile(const std::string& path, const std::string& source) {
    const int fd = OpenUnbuffered(path);
    if (fd < 0) throw KeyError(source, "cannot open: " + SystemErrorText(errno));
    const ScopeGuard close([fd]() noexcept { CloseUnbuffered(fd); });
#ifndef _WIN32
    WarnIfOthersCanRead(fd, source);
#endif
    return FirstLine(fd, source, LineEnd::kAnyLineBreak);
}

// The descriptor is the caller's: it is read up to the key's line break and
// left open, at the byte after it (--key-fd N, and --key-file - on standard
// input, whose rest is the text).
std::string KeyFromDescriptor(int descriptor, const std::string& source) {
    return FirstLine(descriptor, source, LineEnd::kLineFeed);
}

// The key's length in bytes (1 to 56), with the engine's message.
void CheckLength(std::string_view key, const std::string& source) {
    try {
        app::CheckKey(key);
    } catch (const app::CommandError& e) {
        throw KeyError(source, e.what());
    }
}

// Typed on the terminal; for encrypt, typed again, as a typing mistake there
// would make the ciphertext unreadable.
std::string KeyFromTerminal(app::CommandKind kind) {
    std::string key = ReadHiddenLine("Key: ");
    ScopeGuard wipeOnError([&key]() noexcept { WipeString(key); });
    // Nothing typed is no key in any code page: refused at once, not asked again.
    if (key.empty()) CheckLength(key, "the key");
    if (kind == app::CommandKind::Encrypt) {
        std::string again = ReadHiddenLine("The key again: ");
        const bool same = again == key;
        WipeString(again);
        if (!same) throw KeyError("the key", "the two keys typed differ");
    }
    wipeOnError.Dismiss();
    return key;
}

// Why a key is not UTF-8, and what mends it.
std::string NotUtf8(std::string_view key, bool typed) {
    if (StartsAsUtf16(key)) return "the key is not UTF-8 but UTF-16 text: save the key file as UTF-8";
    if (typed)
        return "the key is not UTF-8 text: the terminal sends another character set (a UTF-8 locale mends it, or "
               "--raw takes the key's bytes as they are)";
    return "the key is not UTF-8 text (--raw takes the key's bytes as they are)";
}

// The key as typed (UTF-8) in the code page, as the window converts its key.
void ToCodePage(std::string& key, const app::CodePage& codePage, const std::string& source, bool typed) {
    std::u16string wide;
    const ScopeGuard wipeWide([&wide]() noexcept { WipeString(wide); });
    if (!Utf8ToUtf16(key, wide)) throw KeyError(source, NotUtf8(key, typed));
    try {
        app::EncodeKey(codePage, wide, key);
    } catch (const app::CommandError& e) {
        throw KeyError(source, e.what());
    }
}

}  // namespace

std::string ReadKey(const Options& options, const app::CodePage& codePage) {
    std::string source = "the key";
    std::string key;
    ScopeGuard wipeOnError([&key]() noexcept { WipeString(key); });
    if (options.keyFile == kStandardStream) {
        source = "the key from (standard input)";
        key = KeyFromDescriptor(kStandardInputDescriptor, source);
    } else if (options.keyFile) {
        source = "key file " + *options.keyFile;
        key = KeyFromFile(*options.keyFile, source);
#ifndef _WIN32
    } else if (options.keyFd) {
        source = "key descriptor " + std::to_string(*options.keyFd);
        key = KeyFromDescriptor(*options.keyFd, source);
#endif
    } else {
        key = KeyFromTerminal(options.kind);
    }
    // A key file saved as UTF-8 "with BOM" starts with the file's signature.
    if (!options.raw && (options.keyFile || options.keyFd) && key.starts_with(kUtf8Signature))
        key.erase(0, kUtf8Signature.size());
    if (!options.raw) ToCodePage(key, codePage, source, !options.keyFile && !options.keyFd);
    CheckLength(key, source);
    wipeOnError.Dismiss();
    return key;
}

}  // namespace varnel::cli
