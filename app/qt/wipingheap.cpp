#include "qt/wipingheap.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cipher/wipe.h"

// The C library's own functions behind the names that this file takes over.
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
}

namespace {

// glibc gives a block of pages of its own a flag in the size word before it.
// Such a block goes back to the system whole when freed, and grows by moving
// its pages, not by copying: nothing of it is left behind either way.
bool HasPagesOfItsOwn(const void* block) noexcept {
    constexpr std::uintptr_t kMappedFlag = 2;
    std::uintptr_t sizeWord = 0;
    std::memcpy(&sizeWord, static_cast<const char*>(block) - sizeof sizeWord, sizeof sizeWord);
    return (sizeWord & kMappedFlag) != 0;
}

}  // namespace

extern "C" {

void free(void* block) noexcept {
    if (block == nullptr) return;
    if (!HasPagesOfItsOwn(block)) varnel::SecureWipe(block, malloc_usable_size(block));
    __libc_free(block);
}

// A block that grows is moved here, so that the old one is wiped as it is
// freed; the C library's realloc would free it as it is.
void* realloc(void* block, std::size_t size) noexcept {
    if (block == nullptr) return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    if (HasPagesOfItsOwn(block)) return __libc_realloc(block, size);
    const std::size_t usable = malloc_usable_size(block);
    if (size <= usable) {
        // Shrunk in place; the end that it gives back is wiped first.
        varnel::SecureWipe(static_cast<char*>(block) + size, usable - size);
        return __libc_realloc(block, size);
    }
    void* const moved = __libc_malloc(size);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, usable);
    free(block);
    return moved;
}

}  // extern "C"
