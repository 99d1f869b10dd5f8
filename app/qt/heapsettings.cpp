#include "qt/heapsettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varnel::qt {

void ReleaseLargeBuffersPromptly() noexcept {
#if defined(__GLIBC__)
    // glibc's own starting value; setting it at all fixes it.
    constexpr int kOwnPagesFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
#endif
}

}  // namespace varnel::qt
