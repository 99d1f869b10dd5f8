// The component against OpenSSL's Blowfish: random keys, IV texts and
// sequences of strings encrypted in one chain, in every mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "openssl_peer.h"
#include "support.h"

namespace varnel::tests {
namespace {

// Fixed, so that a failure reproduces; printed with every run.
constexpr std::uint32_t kSeed = 0x5EED'B10F;
constexpr int kRounds = 200;  // sequences for each cipher mode and string mode

class Random {
public:
    explicit Random(std::uint32_t seed) : rng_(seed) {}
    std::size_t Between(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(rng_);
    }
    std::string Bytes(std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(Between(0, 255));
        return s;
    }

private:
    std::mt19937 rng_;
};

// What SetIV does with a text of any length, worked out for the peer.
std::array<std::uint8_t, 8> Folded(std::string_view text) {
    std::array<std::uint8_t, 8> iv{};
    for (std::size_t i = 0; i < text.size(); ++i) iv[i % 8] ^= static_cast<std::uint8_t>(text[i]);
    return iv;
}

// 1 to 8 bytes, each holding their count.
std::string Padded(std::string_view text) {
    const std::size_t pad = 8 - text.size() % 8;
    return std::string(text) + std::string(pad, static_cast<char>(pad));
}

struct Sequence {
    std::string key, ivText;
    std::vector<std::string> strings;
};

Sequence RandomSequence(Random& random) {
    Sequence s{random.Bytes(random.Between(1, 56)), random.Bytes(random.Between(0, 24)), {}};
    const std::size_t count = random.Between(1, 8);
    for (std::size_t i = 0; i < count; ++i) s.strings.push_back(random.Bytes(random.Between(0, 100)));
    return s;
}

void SetUp(TBlowfish& bf, TCipherMode mode, TStringMode stringMode, const Sequence& s) {
    bf.SetCipherMode(mode);
    bf.SetStringMode(stringMode);
    bf.SetKey(s.key);
    bf.SetIV(s.ivText);
}

void CheckSequence(TCipherMode mode, TStringMode stringMode, const Sequence& s) {
    TBlowfish enc, dec;
    SetUp(enc, mode, stringMode, s);
    SetUp(dec, mode, stringMode, s);
    PeerCipher peer(mode, s.key, Folded(s.ivText));
    for (std::size_t i = 0; i < s.strings.size(); ++i) {
        const std::string& text = s.strings[i];
        SCOPED_TRACE("string " + std::to_string(i) + ": " + ToHex(text));
        std::string cipher, plain;
        enc.EncryptString(text, cipher);
        // An empty string gives nothing and leaves the chain as it was.
        const std::string expected = text.empty() ? "" : peer.Encrypt(Padded(text));
        ASSERT_EQ(ToHex(stringMode == TStringMode::smEncode ? DecodeBase64(cipher) : cipher),
                  ToHex(expected));
        if (stringMode == TStringMode::smEncode) {
            ASSERT_EQ(cipher, EncodeBase64(expected));
        }
        ASSERT_TRUE(dec.DecryptStringChecked(cipher, plain));
        ASSERT_EQ(ToHex(plain), ToHex(text));
    }
}

TEST(OpenSslDifferential, SequencesOfStringsInOneChain) {
    std::cout << "[   SEED   ] " << kSeed << std::endl;
    RecordProperty("seed", static_cast<int>(kSeed & 0x7FFFFFFF));
    Random random(kSeed);
    for (int round = 0; round < kRounds; ++round) {
        for (const TCipherMode mode : kAllModes) {
            for (const TStringMode stringMode : kStringModes) {
                const Sequence s = RandomSequence(random);
                SCOPED_TRACE("round " + std::to_string(round) + ", " + Name(mode) + ", " +
                             Name(stringMode) + ", key " + ToHex(s.key) + ", IV text " +
                             ToHex(s.ivText));
                CheckSequence(mode, stringMode, s);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// OpenSSL keeps its expanded key in the same layout, so the whole schedule
// can be compared, for every key length, including those of 1 to 3 bytes
// that repeat a byte within each word and the 56-byte one that wraps around.
TEST(BlowCore, KeyScheduleEqualsOpenSsl) {
    Random random(56);
    for (std::size_t n = 1; n <= 56; ++n) {
        for (const std::string& key : {random.Bytes(n), std::string(n, '\0'),
                                       std::string(n, '\xFF')}) {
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
}  // namespace varnel::tests
