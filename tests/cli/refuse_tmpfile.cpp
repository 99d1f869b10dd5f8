// Loaded into varnel-cli with LD_PRELOAD, this makes open(2) refuse
// O_TMPFILE as a file system without unnamed files does (EOPNOTSUPP), so
// that the tests reach the program's named temporary file. Every other open
// goes on to the C library's own.

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>

namespace {

// Looks the name up in the objects loaded after this one, so a wrapper below reaches the C
// library's function; an ordinary lookup could find the wrapper itself and recurse without end.
// Function must be the exact pointer type of the named function, since the cast checks nothing.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Reads the optional third argument only when the flags say the caller passed one, because va_arg
// on an absent argument is undefined. Otherwise it gives 0, which open ignores.
mode_t ModeArgument(int flags, va_list arguments) {
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared: plain O_DIRECTORY
    // must not count as a request for an unnamed file.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

// The name serves both as the symbol defined and, through #name, as the one looked up, so open64
// goes on to open64.
#define VARNEL_REFUSING_OPEN(name)                                             \
    int name(const char* path, int flags, ...) {                               \
        va_list arguments;                                                     \
        va_start(arguments, flags);                                            \
        const mode_t mode = ModeArgument(flags, arguments);                    \
        va_end(arguments);                                                     \
        if ((flags & O_TMPFILE) == O_TMPFILE) {                                \
            errno = EOPNOTSUPP;                                                \
            return -1;                                                         \
        }                                                                      \
        return Next<int (*)(const char*, int, ...)>(#name)(path, flags, mode); \
    }

// A relative path depends on folder, so it is passed on unchanged.
#define VARNEL_REFUSING_OPENAT(name)                                                        \
    int name(int folder, const char* path, int flags, ...) {                                \
        va_list arguments;                                                                  \
        va_start(arguments, flags);                                                         \
        const mode_t mode = ModeArgument(flags, arguments);                                 \
        va_end(arguments);                                                                  \
        if ((flags & O_TMPFILE) == O_TMPFILE) {                                             \
            errno = EOPNOTSUPP;                                                             \
            return -1;                                                                      \
        }                                                                                   \
        return Next<int (*)(int, const char*, int, ...)>(#name)(folder, path, flags, mode); \
    }

// Preloading replaces functions by symbol name, so each entry point needs its own definition,
// unmangled through extern "C".
VARNEL_REFUSING_OPEN(open)
VARNEL_REFUSING_OPEN(open64)
VARNEL_REFUSING_OPENAT(openat)
VARNEL_REFUSING_OPENAT(openat64)
}
