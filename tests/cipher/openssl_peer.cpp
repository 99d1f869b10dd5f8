#include "openssl_peer.h"

#include <cstring>
#include <stdexcept>

// The BF_* calls are deprecated in OpenSSL 3 but present, and unlike EVP's
// Blowfish they need no legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

namespace varnel::tests {

namespace {

BF_KEY ScheduleFor(std::string_view key) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(key.data()));
    return schedule;
}

}  // namespace

PeerSchedule PeerKeySchedule(std::string_view key) {
    const BF_KEY schedule = ScheduleFor(key);
    PeerSchedule result;
    static_assert(sizeof schedule.P == sizeof result.P && sizeof schedule.S == sizeof result.S);
    std::memcpy(result.P.data(), schedule.P, sizeof result.P);
    std::memcpy(result.S.data(), schedule.S, sizeof result.S);
    return result;
}

struct PeerCipher::State {
    TCipherMode mode;
    BF_KEY key;
    unsigned char iv[8];
};

PeerCipher::PeerCipher(TCipherMode mode, std::string_view key,
                       const std::array<std::uint8_t, 8>& iv)
    : state_(std::make_unique<State>(State{mode, ScheduleFor(key), {}})) {
    std::memcpy(state_->iv, iv.data(), 8);
}

PeerCipher::~PeerCipher() = default;

std::string PeerCipher::Encrypt(std::string_view wholeBlocks) {
    if (wholeBlocks.size() % 8 != 0) throw std::invalid_argument("not whole blocks");
    std::string out(wholeBlocks.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(wholeBlocks.data());
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    const long length = static_cast<long>(wholeBlocks.size());
    int used = 0;  // position within the 64-bit feedback: 0 after whole blocks
    switch (state_->mode) {
    case TCipherMode::ECB:
        for (long i = 0; i < length; i += 8)
            BF_ecb_encrypt(in + i, dst + i, &state_->key, BF_ENCRYPT);
        break;
    case TCipherMode::CBC:
        BF_cbc_encrypt(in, dst, length, &state_->key, state_->iv, BF_ENCRYPT);
        break;
    case TCipherMode::CFB:
        BF_cfb64_encrypt(in, dst, length, &state_->key, state_->iv, &used, BF_ENCRYPT);
        break;
    case TCipherMode::OFB:
        BF_ofb64_encrypt(in, dst, length, &state_->key, state_->iv, &used);
        break;
    }
    return out;
}

}  // namespace varnel::tests
