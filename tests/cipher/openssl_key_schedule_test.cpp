// The core's key schedule against OpenSSL's. This is the one place where the
// tests need OpenSSL itself rather than the reference chain: OpenSSL keeps
// its expanded key in the same layout as the core (BF_KEY's P and S arrays
// after BF_set_key), so the whole schedule can be compared, not only what it
// enciphers. Linux only (openssl_peer.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "cipher/blowfish.h"
#include "openssl_peer.h"
#include "support/engine_fixtures.h"

namespace varnel::test {
namespace {

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<std::size_t>(0, 255)(rng));
    return s;
}

// Every key length, including those of 1 to 3 bytes that repeat a byte
// within each word and the 56-byte one that wraps around.
TEST(BlowCore, KeyScheduleEqualsOpenSsl) {
    std::mt19937 rng(56);
    for (std::size_t n = 1; n <= 56; ++n) {
        for (const std::string& key : {RandomBytes(rng, n), std::string(n, '\0'), std::string(n, '\xFF')}) {
            SCOPED_TRACE("key " + ToHex(key));
            TBlowCore core;
            core.ExpandKey(AsBytes(key));
            const PeerSchedule peer = PeerKeySchedule(key);
            EXPECT_TRUE(std::equal(std::begin(core.P), std::end(core.P), peer.P.begin()));
            EXPECT_TRUE(std::equal(&core.S[0][0], &core.S[0][0] + 1024, peer.S.begin()));
        }
    }
}

}  // namespace
}  // namespace varnel::test
