// Loaded into a test with LD_PRELOAD, this plays another process that
// swaps a file for a FIFO between a program's look at a path and its open
// of it: right after stat(2) of the path named by VARNEL_SWAP_ON_STAT, it
// renames PATH.fifo onto PATH. Every other call goes on to the C library.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void SwapIfNamed(const char* path) {
    const char* named = std::getenv("VARNEL_SWAP_ON_STAT");
    if (!named || std::strcmp(path, named) != 0) return;
    std::rename((std::string(path) + ".fifo").c_str(), path);
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* status) {
    const int result = Next<int (*)(const char*, struct stat*)>("stat")(path, status);
    SwapIfNamed(path);
    return result;
}

int stat64(const char* path, struct stat64* status) {
    const int result = Next<int (*)(const char*, struct stat64*)>("stat64")(path, status);
    SwapIfNamed(path);
    return result;
}
}
