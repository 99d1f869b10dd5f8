#pragma once
// This test program replaces the global operator new and operator delete
// (every form: plain and array, sized, aligned, nothrow) with its own, built
// on malloc and free, so that each block can be searched for secrets just
// before it goes back to the C library. A FreedMemoryWatch names what to
// look for and for how long.
//
// The replacement keeps each block's requested size in a small header in
// front of it, so that exactly the bytes the program owned are searched,
// whichever form of delete returns them. With glibc (not under
// AddressSanitizer) free is replaced too: what the C library and Qt free,
// such as a stdio buffer, is searched as well.

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace varnel::test {

// A needle found in a freed block.
struct FreedFinding {
    std::size_t needle;     // its index in the watch's list
    std::size_t blockSize;  // the bytes the block was requested with
};

// While it watches, every block freed through operator delete is searched
// for each needle. Only one watch may exist at a time. The needles are
// copied, so they may live anywhere; but whatever else holds them in
// allocated memory must outlive the watch, or its own free is found.
class FreedMemoryWatch {
public:
    // watched: a block whose freeing is to be noted (see WatchedFreed).
    explicit FreedMemoryWatch(std::initializer_list<std::string_view> needles, const void* watched = nullptr);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Stops searching. The results below are read after this, so that the
    // test's own bookkeeping is not searched.
    void Stop() noexcept;

    std::vector<FreedFinding> Findings() const;
    std::size_t BlocksFreed() const noexcept;
    bool WatchedFreed() const noexcept;
};

}  // namespace varnel::test
