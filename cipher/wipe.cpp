#include "wipe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <string.h>
#endif

namespace varnel {

void SecureWipe(void* p, std::size_t n) noexcept {
    if (p == nullptr || n == 0) return;
#if defined(_WIN32)
    SecureZeroMemory(p, n);
#else
    explicit_bzero(p, n);
#endif
}

void WipeString(std::string& s) noexcept {
    // The bytes between size() and capacity() may still hold an earlier,
    // longer content; reach them by growing the size into the capacity,
    // which allocates nothing.
    s.resize(s.capacity());
    SecureWipe(s.data(), s.size());
    s.clear();
}

}  // namespace varnel
