#include "cipher/wipe.h"

#include <algorithm>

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

void ReserveWiped(std::string& s, std::size_t n) {
    if (n <= s.capacity()) return;
    const std::size_t doubled = s.capacity() <= s.max_size() / 2 ? 2 * s.capacity() : s.max_size();
    // The new storage is allocated first, so that a failure leaves s as it
    // was; the content fits it, so copying allocates nothing more.
    std::string grown;
    grown.reserve(std::max(n, doubled));
    grown.assign(s);
    WipeString(s);
    s.swap(grown);  // grown now owns the old storage, wiped, and frees it
}

}  // namespace varnel
