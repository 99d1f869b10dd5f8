#include "allocation_watch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>

namespace varnel::test {
namespace {

// What the replacement operators work with. Plain data, zero-initialised
// before anything runs: operator new is called long before main.
constexpr std::size_t kMaxNeedles = 4;
constexpr std::size_t kMaxNeedleBytes = 256;
constexpr std::size_t kMaxFindings = 64;

struct WatchState {
    bool active;
    std::size_t needleCount;
    std::array<std::array<char, kMaxNeedleBytes>, kMaxNeedles> needles;
    std::array<std::size_t, kMaxNeedles> needleSizes;
    const void* watched;
    bool watchedFreed;
    std::size_t blocksFreed;
    std::size_t findingCount;  // recorded ones: the first kMaxFindings
    std::array<FreedFinding, kMaxFindings> findings;
};

WatchState state;
bool watchExists = false;

// Searches a block about to be freed. Allocates nothing: it runs inside
// operator delete.
void Inspect(const void* block, std::size_t size) noexcept {
    if (!state.active) return;
    ++state.blocksFreed;
    if (block == state.watched) state.watchedFreed = true;
    const std::string_view bytes(static_cast<const char*>(block), size);
    for (std::size_t i = 0; i < state.needleCount; ++i) {
        const std::string_view needle(state.needles[i].data(), state.needleSizes[i]);
        if (bytes.find(needle) != std::string_view::npos && state.findingCount < kMaxFindings)
            state.findings[state.findingCount++] = {i, size};
    }
}

// The header in front of every block: its requested size, and how far in
// front of it malloc's block starts (the alignment, at least the header's).
struct Header {
    std::size_t size;
    std::size_t offset;
};
constexpr std::size_t kBasicAlignment = alignof(std::max_align_t);
static_assert(sizeof(Header) <= kBasicAlignment);

void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    const std::size_t offset = std::max(alignment, kBasicAlignment);
    if (size > SIZE_MAX - offset) return nullptr;
    void* base = nullptr;
    if (offset == kBasicAlignment)
        base = std::malloc(offset + size);
    else if (posix_memalign(&base, offset, offset + size) != 0)
        base = nullptr;
    if (base == nullptr) return nullptr;
    char* block = static_cast<char*>(base) + offset;
    const Header header{size, offset};
    std::memcpy(block - sizeof header, &header, sizeof header);
    // malloc hands out recycled memory as it is, secrets of an earlier owner
    // included; cleared, a block that is found to hold one when freed held
    // it from its own owner, the one the watch is after.
    std::memset(block, 0, size);
    return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* block = Allocate(size, alignment)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return AllocateOrThrow(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Every form of delete comes here; the header says what the block was, so
// a size or alignment passed by the caller is not needed.
bool releasing = false;

void Release(void* block) noexcept {
    if (block == nullptr) return;
    char* bytes = static_cast<char*>(block);
    Header header;
    std::memcpy(&header, bytes - sizeof header, sizeof header);
    Inspect(block, header.size);
    releasing = true;
    std::free(bytes - header.offset);
    releasing = false;
}

std::size_t Alignment(std::align_val_t alignment) noexcept { return static_cast<std::size_t>(alignment); }

}  // namespace

FreedMemoryWatch::FreedMemoryWatch(std::initializer_list<std::string_view> needles, const void* watched) {
    if (watchExists) throw std::logic_error("one FreedMemoryWatch at a time");
    if (needles.size() > kMaxNeedles) throw std::length_error("too many needles");
    state = {};
    for (const std::string_view needle : needles) {
        if (needle.empty() || needle.size() > kMaxNeedleBytes) throw std::length_error("needle size");
        std::memcpy(state.needles[state.needleCount].data(), needle.data(), needle.size());
        state.needleSizes[state.needleCount++] = needle.size();
    }
    state.watched = watched;
    watchExists = true;
    state.active = true;
}

FreedMemoryWatch::~FreedMemoryWatch() {
    Stop();
    watchExists = false;
}

void FreedMemoryWatch::Stop() noexcept { state.active = false; }

std::vector<FreedFinding> FreedMemoryWatch::Findings() const {
    return {state.findings.begin(), state.findings.begin() + static_cast<std::ptrdiff_t>(state.findingCount)};
}

std::size_t FreedMemoryWatch::BlocksFreed() const noexcept { return state.blocksFreed; }

bool FreedMemoryWatch::WatchedFreed() const noexcept { return state.watchedFreed; }

}  // namespace varnel::test

// ---- The replacement operators ------------------------------------------------

using varnel::test::Alignment;
using varnel::test::AllocateOrNull;
using varnel::test::AllocateOrThrow;
using varnel::test::kBasicAlignment;
using varnel::test::Release;

void* operator new(std::size_t size) { return AllocateOrThrow(size, kBasicAlignment); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, kBasicAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kBasicAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kBasicAlignment); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateOrThrow(size, Alignment(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, Alignment(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, Alignment(alignment));
}

void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }

// ---- The C library's free ------------------------------------------------------

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// What is freed with free, such as a stdio buffer, is searched too: glibc
// lets a program replace free, and calls the replacement itself. (Under
// AddressSanitizer, which brings an allocator of its own, it is left out.)
// Every block is then cleared, so that a later owner of the memory that
// malloc hands out again, which operator new does not clear (the C library,
// Qt), is not blamed for what an earlier one left there.
extern "C" void __libc_free(void* block);

extern "C" void free(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::size_t size = malloc_usable_size(block);
    if (!varnel::test::releasing) varnel::test::Inspect(block, size);
    std::memset(block, 0, size);
    __libc_free(block);
}
#endif
