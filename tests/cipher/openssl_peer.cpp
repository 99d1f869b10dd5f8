#include "openssl_peer.h"

#include <cstring>

// The BF_* calls are deprecated in OpenSSL 3 but present, and unlike EVP's
// Blowfish they need no legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

namespace varnel::test {

PeerSchedule PeerKeySchedule(std::string_view key) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    PeerSchedule result;
    static_assert(sizeof schedule.P == sizeof result.P && sizeof schedule.S == sizeof result.S);
    std::memcpy(result.P.data(), schedule.P, sizeof result.P);
    std::memcpy(result.S.data(), schedule.S, sizeof result.S);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return result;
}

}  // namespace varnel::test
