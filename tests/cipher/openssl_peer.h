#pragma once
// OpenSSL's Blowfish key schedule, for the one comparison that needs OpenSSL
// itself: its BF_KEY keeps the expanded key in the same layout as the core,
// so the two can be compared array by array. Everything else is compared
// with the test support library's reference chain (libgcrypt), which both
// the Linux and the Windows build have; Debian has no OpenSSL for mingw-w64,
// so this stays a Linux test.

#include <array>
#include <cstdint>
#include <string_view>

namespace varnel::test {

// The expanded key as OpenSSL computes it.
struct PeerSchedule {
    std::array<std::uint32_t, 18> P;
    std::array<std::uint32_t, 4 * 256> S;  // S[0][0..255], then S[1], S[2], S[3]
};
PeerSchedule PeerKeySchedule(std::string_view key);

}  // namespace varnel::test
