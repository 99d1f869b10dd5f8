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

// The first line of fd, without its line break ("\n", "\r\n" or "\r"),
// read a byte at a time straight into the line, which is reserved once and
// wiped: no C library buffer holds a copy of the key (or of what follows it).
std::string FirstLine(int fd, const std::string& source) {
    std::string line;
    ScopeGuard wipeOnError([&line]() noexcept { WipeString(line); });
    line.reserve(kLongestKeyLine);
    for (;;) {
        char c = 0;
        const long read = ReadUnbuffered(fd, &c, 1);
        if (read < 0) throw KeyError(source, std::string("cannot read: ") + std::strerror(errno));
        if (read == 0 || c == '\n' || c == '\r') break;
        if (line.size() == kLongestKeyLine) throw KeyError(source, "the first line is too long to be a key");
        line.push_back(c);
        SecureWipe(&c, 1);
    }
    wipeOnError.Dismiss();
    return line;
}

std::string KeyFromFile(const std::string& path, const std::string& source) {
    const int fd = OpenUnbuffered(path);
    if (fd < 0) throw KeyError(source, std::string("cannot open: ") + std::strerror(errno));
    const ScopeGuard close([fd]() noexcept { CloseUnbuffered(fd); });
    return FirstLine(fd, source);
}

#ifndef _WIN32
// Closes a stream that was opened for the key, whatever happens.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() { std::fclose(file); }
};

// The first line of file, without its line break.
std::string FirstLine(std::FILE* file, const std::string& source) {
    std::string line;
    ScopeGuard wipeOnError([&line]() noexcept { WipeString(line); });
    line.reserve(kLongestKeyLine);
    for (int c = std::getc(file); c != EOF && c != '\n' && c != '\r'; c = std::getc(file)) {
        if (line.size() == kLongestKeyLine) throw KeyError(source, "the first line is too long to be a key");
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(file)) throw KeyError(source, std::string("cannot read: ") + std::strerror(errno));
    wipeOnError.Dismiss();
    return line;
}

std::string KeyFromDescriptor(int descriptor, const std::string& source) {
    std::FILE* const file = fdopen(descriptor, "rb");
    if (!file) throw KeyError(source, std::string("cannot read: ") + std::strerror(errno));
    const FileCloser closer{file};
    return FirstLine(file, source);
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
