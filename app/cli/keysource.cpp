#include "cli/keysource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "cli/platformfiles.h"
#include "cli/terminal.h"
#include "cli/unicode.h"
#include "commands/commands.h"
#include "commands/textbytes.h"

namespace varnel::cli {
namespace {

// Far beyond any key (56 bytes at most): a key file that is some other file
// is not read whole.
constexpr std::size_t kLongestKeyLine = 4096;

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

std::string KeyFromFile(const std::string& path, const std::string& source) {
    const int fd = OpenUnbuffered(path);
    if (fd < 0) throw KeyError(source, "cannot open: " + SystemErrorText(errno));
    const ScopeGuard close([fd]() noexcept { CloseUnbuffered(fd); });
    return FirstLine(fd, source, LineEnd::kAnyLineBreak);
}

#ifndef _WIN32
// The descriptor is the caller's: it is read up to the key's line break and
// left open, at the byte after it.
std::string KeyFromDescriptor(int descriptor, const std::string& source) {
    return FirstLine(descriptor, source, LineEnd::kLineFeed);
}
#endif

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

// The key as typed (UTF-8) in the code page, as the window converts its key.
void ToCodePage(std::string& key, const app::CodePage& codePage, const std::string& source) {
    std::u16string wide;
    const ScopeGuard wipeWide([&wide]() noexcept { WipeString(wide); });
    if (!Utf8ToUtf16(key, wide)) throw KeyError(source, "the key is not UTF-8 text");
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
    if (options.keyFile) {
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
    if (!options.raw) ToCodePage(key, codePage, source);
    CheckLength(key, source);
    wipeOnError.Dismiss();
    return key;
}

}  // namespace varnel::cli
