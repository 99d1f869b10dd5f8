#pragma once
// Memory for key material that stays out of swap where the system allows
// it: whole pages of its own (so that unlocking them unlocks nothing else),
// locked with mlock or VirtualLock. Where the lock is refused (a small
// RLIMIT_MEMLOCK, a working set at its limit) the pages are used unlocked,
// without a word: the secret is wiped all the same.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace varnel {

// size bytes rounded up to whole pages, page-aligned, locked where allowed.
// Throws std::bad_alloc.
void* AllocateLockedPages(std::size_t size);
// Wipes the pages, unlocks and frees them. size as given to AllocateLockedPages.
void FreeLockedPages(void* pages, std::size_t size) noexcept;

template <typename T>
struct LockedPagesDelete {
    void operator()(T* object) const noexcept {
        object->~T();
        FreeLockedPages(object, sizeof(T));
    }
};

template <typename T>
using LockedPtr = std::unique_ptr<T, LockedPagesDelete<T>>;

// A T of its own in locked pages, wiped when it goes.
template <typename T, typename... Arguments>
LockedPtr<T> MakeLocked(Arguments&&... arguments) {
    void* pages = AllocateLockedPages(sizeof(T));
    try {
        return LockedPtr<T>(new (pages) T(std::forward<Arguments>(arguments)...));
    } catch (...) {
        FreeLockedPages(pages, sizeof(T));
        throw;
    }
}

}  // namespace varnel
