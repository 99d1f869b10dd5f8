// The component against the reference chain of the test support library
// (libgcrypt's Blowfish and modes): random keys, IV texts and sequences of
// strings encrypted in one chain, in every mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"
#include "support/reference_chain.h"

namespace varnel::test {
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
    test::ReferenceChain reference(s.key, s.ivText);
    for (std::size_t i = 0; i < s.strings.size(); ++i) {
        const std::string& text = s.strings[i];
        SCOPED_TRACE("string " + std::to_string(i) + ": " + ToHex(text));
        std::string cipher, plain;
        enc.EncryptString(text, cipher);
        // An empty string gives nothing and leaves the chain as it was.
        const std::string expected = text.empty() ? "" : reference.Encrypt(ReferenceModeOf(mode), test::Pad(text));
        ASSERT_EQ(ToHex(stringMode == TStringMode::smEncode ? DecodeBase64(cipher) : cipher), ToHex(expected));
        if (stringMode == TStringMode::smEncode) {
            ASSERT_EQ(cipher, test::Radix64(expected));
        }
        ASSERT_EQ(ToHex(AsString(enc.FeedbackRegister())), ToHex(AsString(reference.Feedback())));
        ASSERT_TRUE(dec.DecryptStringChecked(cipher, plain));
        ASSERT_EQ(ToHex(plain), ToHex(text));
    }
}

TEST(ReferenceDifferential, SequencesOfStringsInOneChain) {
    std::cout << "[   SEED   ] " << kSeed << std::endl;
    RecordProperty("seed", static_cast<int>(kSeed & 0x7FFFFFFF));
    Random random(kSeed);
    for (int round = 0; round < kRounds; ++round) {
        for (const TCipherMode mode : kAllModes) {
            for (const TStringMode stringMode : kStringModes) {
                const Sequence s = RandomSequence(random);
                SCOPED_TRACE("round " + std::to_string(round) + ", " + Name(mode) + ", " + Name(stringMode) + ", key " +
                             ToHex(s.key) + ", IV text " + ToHex(s.ivText));
                CheckSequence(mode, stringMode, s);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// A key whose schedule repeats a word within one S-box. libgcrypt calls such
// keys weak and refuses them unless told otherwise; for Blowfish they are
// keys like any other, and the engine must treat them so. Found by trying
// keys "weak key <n>" in turn.
TEST(ReferenceDifferential, KeyThatRepeatsAnSBoxEntry) {
    const std::string key = "weak key 35731";
    TBlowCore core;
    core.ExpandKey(AsBytes(key));
    bool repeats = false;
    for (const auto& box : core.S)
        repeats = repeats || std::set<std::uint32_t>(std::begin(box), std::end(box)).size() < std::size(box);
    ASSERT_TRUE(repeats) << "the key no longer repeats an S-box entry";

    const Sequence s{key, "Plum Garden", {"", "one block", std::string(40, '\0'), "x"}};
    for (const TCipherMode mode : kAllModes) {
        for (const TStringMode stringMode : kStringModes) {
            SCOPED_TRACE(Name(mode) + ", " + Name(stringMode));
            CheckSequence(mode, stringMode, s);
        }
    }
}

}  // namespace
}  // namespace varnel::test
