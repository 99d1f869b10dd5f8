// The expanded key lies in locked pages where the system allows it, and the
// engine works the same where it does not.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "cipher/blowfish.h"
#include "cipher/lockedpages.h"

namespace varnel::test {
namespace {

// The kB of locked memory that /proc/self/smaps gives the mapping holding
// address (mlock gives the locked pages a mapping of their own), or -1.
long LockedKilobytesAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.starts_with("Locked:")) {
            return std::stol(line.substr(7));
        }
    }
    return -1;
}

TEST(LockedPages, TheExpandedKeyLiesInLockedPages) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer makes mlock do nothing";
#endif
    TBlowfish cipher;
    cipher.SetKey("a key to keep out of swap");
    EXPECT_GE(LockedKilobytesAt(&cipher.Core()), static_cast<long>((sizeof(TBlowCore) + 1023) / 1024));
}

TEST(LockedPages, TheEngineWorksWhereNothingMayBeLocked) {
    // As an ordinary user (root may lock beyond any limit) with no locked
    // memory allowed: the published vector all the same.
    EXPECT_EXIT(
        {
            const struct rlimit none {};
            if (getuid() == 0 && (setgid(4545) != 0 || setuid(4545) != 0)) _exit(2);
            if (setrlimit(RLIMIT_MEMLOCK, &none) != 0) _exit(3);
            TBlowfish cipher;
            cipher.SetKey(std::string(8, '\0'));
            std::string out;
            cipher.SetStringMode(TStringMode::smNormal);
            cipher.EncryptString(std::string(8, '\0'), out);
            _exit(out.substr(0, 8) == "\x4e\xf9\x97\x45\x61\x98\xdd\x78" && LockedKilobytesAt(&cipher.Core()) == 0 ? 0
                                                                                                                   : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnel::test
