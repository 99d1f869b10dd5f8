#pragma once
// OpenSSL's Blowfish (libcrypto's low-level BF_* calls) as an independent
// reference for the engine.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cipher/blowfish.h"

namespace varnel::tests {

// The expanded key as OpenSSL computes it.
struct PeerSchedule {
    std::array<std::uint32_t, 18> P;
    std::array<std::uint32_t, 4 * 256> S;  // S[0][0..255], then S[1], S[2], S[3]
};
PeerSchedule PeerKeySchedule(std::string_view key);

// Encrypts whole blocks in one of the four modes; the chain carries on from
// call to call, starting at iv.
class PeerCipher {
public:
    PeerCipher(TCipherMode mode, std::string_view key, const std::array<std::uint8_t, 8>& iv);
    ~PeerCipher();
    PeerCipher(const PeerCipher&) = delete;
    PeerCipher& operator=(const PeerCipher&) = delete;

    std::string Encrypt(std::string_view wholeBlocks);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace varnel::tests
