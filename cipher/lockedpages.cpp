/*
 * Backs key storage with page-aligned heap memory; allocation and release each work out the
 * rounded length afresh, so both need the same size.
 */
#include "cipher/lockedpages.h"

#include "cipher/wipe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace varnel {
namespace {

std::size_t PageSize() noexcept {
#if defined(_WIN32)
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
#else
    const long size = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; the fallback also keeps WholePages from dividing by zero.
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
#endif
}

// With 4096-byte pages, 1 gives 4096, 4097 gives 8192, and 0 stays 0.
std::size_t WholePages(std::size_t size) noexcept {
    const std::size_t page = PageSize();
    return (size + page - 1) / page * page;
}

}  // namespace

// Through operator new, aligned to a page, so that what watches the
// allocator (the tests' freed-memory search) sees these pages too.
void* AllocateLockedPages(std::size_t size) {
    const std::size_t bytes = WholePages(size);
    void* pages = ::operator new (bytes, std::align_val_t{PageSize()});
#if defined(_WIN32)
    VirtualLock(pages, bytes);
#else
    mlock(pages, bytes);
#endif
    return pages;
}

void FreeLockedPages(void* pages, std::size_t size) noexcept {
    if (pages == nullptr) return;
    const std::size_t bytes = WholePages(size);
    // Wiped before the unlock, because unlocked pages could be swapped out with the secret still
    // in them.
    SecureWipe(pages, bytes);
#if defined(_WIN32)
    VirtualUnlock(pages, bytes);
#else
    munlock(pages, bytes);
#endif
    ::operator delete (pages, std::align_val_t{PageSize()});
}

}  // namespace varnel
