/*
 * Sets the soft and hard core size limits to zero and clears the dumpable flag.
 */
#include "platform/posix/processprivacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace varnel::posix {

void KeepProcessPrivate() noexcept {
    const struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace varnel::posix
