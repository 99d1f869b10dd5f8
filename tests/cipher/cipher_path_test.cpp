// Every path of the modes over independent blocks (scalar, AVX2, AVX-512),
// forced in turn, gives the same bytes: on the published vectors, and against
// the scalar path on random keys, on every length around the vector widths
// and the groups in flight, at every alignment, and in chains split across
// calls. A path the processor lacks is skipped. Also the choice made at first
// use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"

namespace varnel {
// The path by name in GoogleTest's messages.
void PrintTo(TCipherPath path, std::ostream* os) { *os << CipherPathName(path); }
}  // namespace varnel

namespace varnel::test {
namespace {

// Up to two steps of the widest path (3 groups of 16 blocks), a group, and
// a remainder: every way a length can split among steps, groups and the
// scalar rest, for either width.
constexpr std::size_t kMostBlocks = 2 * 48 + 16 + 15;

// The independent-block operations, each on a component set up for it.
enum class Operation { EcbEncrypt, EcbDecrypt, CbcDecrypt, CfbDecrypt };
constexpr Operation kOperations[] = {Operation::EcbEncrypt, Operation::EcbDecrypt, Operation::CbcDecrypt,
                                     Operation::CfbDecrypt};

std::string Name(Operation operation) {
    constexpr const char* names[] = {"ECB encrypt", "ECB decrypt", "CBC decrypt", "CFB decrypt"};
    return names[static_cast<int>(operation)];
}

TCipherMode ModeOf(Operation operation) {
    constexpr TCipherMode modes[] = {TCipherMode::ECB, TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB};
    return modes[static_cast<int>(operation)];
}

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

struct Keying {
    std::string key, iv;  // an 8-byte IV text folds to itself
};

void Key(TBlowfish& bf, TCipherMode mode, const Keying& keying) {
    bf.SetCipherMode(mode);
    bf.SetStringMode(TStringMode::smNormal);
    bf.SetKey(keying.key);
    bf.SetIV(keying.iv);
}

// The operation's output for whole blocks of input, with the feedback
// register after it. Encryption goes through EncryptString, whose padding
// adds a block; decryption through DecryptBlocksInPlace, which removes none.
struct Result {
    std::string bytes, feedback;
};

Result Apply(Operation operation, const Keying& keying, const std::string& input) {
    TBlowfish bf;
    Key(bf, ModeOf(operation), keying);
    Result result;
    if (operation == Operation::EcbEncrypt) {
        bf.EncryptString(input, result.bytes);
    } else {
        result.bytes = input;
        bf.DecryptBlocksInPlace(result.bytes.data(), result.bytes.size());
    }
    result.feedback = AsString(bf.FeedbackRegister());
    return result;
}

// The path named by the test's parameter, forced for the test's length; the
// choice made at first use comes back after it.
class CipherPathTest : public ::testing::TestWithParam<TCipherPath> {
protected:
    void SetUp() override {
        if (!CipherPathAvailable(GetParam())) GTEST_SKIP() << "this processor or build has no " << PathName();
        ASSERT_TRUE(ForceCipherPath(GetParam()));
    }
    void TearDown() override { ForceCipherPath(ChosenCipherPath()); }

    std::string PathName() const { return CipherPathName(GetParam()); }

    // What the scalar path gives, computed with it forced for the call.
    template <typename Function>
    auto Scalar(Function function) {
        EXPECT_TRUE(ForceCipherPath(TCipherPath::Scalar));
        auto result = function();
        EXPECT_TRUE(ForceCipherPath(GetParam()));
        return result;
    }
};

// ---- the published vectors

// Every ECB vector's block in a run of blocks, so that it lands in every
// lane of every group and in the scalar rest.
TEST_P(CipherPathTest, PublishedEcbVectorsInEveryLane) {
    for (const char* file : {"blowfish_ecb.txt", "blowfish_variable_key.txt"}) {
        for (const Record& r : ReadRecords(file, 3)) {
            SCOPED_TRACE(std::string(file) + " line " + std::to_string(r.line));
            const Keying keying{FromHex(r.fields[0]), ""};
            std::string plain, cipher;
            for (std::size_t i = 0; i < kMostBlocks; ++i) {
                plain += FromHex(r.fields[1]);
                cipher += FromHex(r.fields[2]);
            }
            const Result encrypted = Apply(Operation::EcbEncrypt, keying, plain);
            ASSERT_EQ(ToHex(encrypted.bytes.substr(0, cipher.size())), ToHex(cipher));
            ASSERT_EQ(ToHex(Apply(Operation::EcbDecrypt, keying, cipher).bytes), ToHex(plain));
        }
    }
}

// The CBC and CFB vectors' whole blocks, each run of them after the IV as a
// block of its own: C(j) always follows C(j - 1), C(0) the IV, so every
// C(j) of the stream decrypts to P(j), wherever in a group it falls.
TEST_P(CipherPathTest, PublishedChainVectorsRepeatedAcrossGroups) {
    for (const Record& r : ReadRecords("blowfish_modes.txt", 5)) {
        const Operation operation = r.fields[0] == "CBC"   ? Operation::CbcDecrypt
                                    : r.fields[0] == "CFB" ? Operation::CfbDecrypt
                                                           : Operation::EcbEncrypt;
        if (operation == Operation::EcbEncrypt) continue;  // OFB: serial in both directions
        SCOPED_TRACE(r.fields[0]);
        const std::string iv = FromHex(r.fields[2]);
        const std::size_t whole = FromHex(r.fields[4]).size() / 8 * 8;
        const std::string plain = FromHex(r.fields[3]).substr(0, whole);
        const std::string cipher = FromHex(r.fields[4]).substr(0, whole);
        std::string stream;
        while (stream.size() < 8 * kMostBlocks) stream += iv + cipher;
        const Result decrypted = Apply(operation, {FromHex(r.fields[1]), iv}, stream);
        const std::size_t period = iv.size() + cipher.size();
        for (std::size_t at = 0; at + period <= stream.size(); at += period) {
            SCOPED_TRACE("run at byte " + std::to_string(at));
            EXPECT_EQ(ToHex(decrypted.bytes.substr(at + 8, whole)), ToHex(plain));
        }
    }
}

// ---- against the scalar path

// Every length up to kMostBlocks blocks, a random key and IV each.
TEST_P(CipherPathTest, EveryLengthMatchesTheScalarPath) {
    Random random(0x7A7E'0001);
    for (const Operation operation : kOperations) {
        for (std::size_t blocks = 0; blocks <= kMostBlocks; ++blocks) {
            const Keying keying{random.Bytes(random.Between(1, 56)), random.Bytes(8)};
            const std::string input = random.Bytes(8 * blocks);
            SCOPED_TRACE(Name(operation) + ", " + std::to_string(blocks) + " blocks, key " + ToHex(keying.key));
            const Result expected = Scalar([&] { return Apply(operation, keying, input); });
            const Result actual = Apply(operation, keying, input);
            ASSERT_EQ(ToHex(actual.bytes), ToHex(expected.bytes));
            ASSERT_EQ(ToHex(actual.feedback), ToHex(expected.feedback));
        }
    }
}

// Input and output at every offset from a 64-byte boundary, in place
// (DecryptBlocksInPlace) and into a separate string (DecryptString, whose
// input is a view into a larger string).
TEST_P(CipherPathTest, EveryAlignmentMatchesTheScalarPath) {
    Random random(0x7A7E'0002);
    const Keying keying{random.Bytes(16), random.Bytes(8)};
    constexpr std::size_t kBlocks = 48 + 16 + 5;
    const std::string input = random.Bytes(8 * kBlocks);
    for (const Operation operation : {Operation::EcbDecrypt, Operation::CbcDecrypt, Operation::CfbDecrypt}) {
        const Result expected = Scalar([&] { return Apply(operation, keying, input); });
        for (std::size_t offset = 0; offset < 64; ++offset) {
            SCOPED_TRACE(Name(operation) + ", offset " + std::to_string(offset));
            alignas(64) char buffer[8 * kBlocks + 64];
            std::memcpy(buffer + offset, input.data(), input.size());
            TBlowfish inPlace;
            Key(inPlace, ModeOf(operation), keying);
            inPlace.DecryptBlocksInPlace(buffer + offset, input.size());
            ASSERT_EQ(ToHex(std::string_view(buffer + offset, input.size())), ToHex(expected.bytes));

            const std::string shifted = std::string(offset, 'x') + input;
            TBlowfish separate;
            Key(separate, ModeOf(operation), keying);
            std::string output;
            separate.DecryptString(std::string_view(shifted).substr(offset), output);
            // DecryptString removes what the final byte announces as padding.
            ASSERT_EQ(ToHex(output), ToHex(std::string_view(expected.bytes).substr(0, output.size())));
            ASSERT_GE(output.size(), input.size() - 8);
        }
    }
}

// One chain decrypted in calls of random lengths (many of them just off a
// group or a step) gives what the scalar path gives in one call, and the
// register after each call holds the last ciphertext block.
TEST_P(CipherPathTest, ChainsSplitAcrossCallsMatchTheScalarPath) {
    Random random(0x7A7E'0003);
    constexpr std::size_t kSplitEnds[] = {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65};
    for (const Operation operation : {Operation::CbcDecrypt, Operation::CfbDecrypt, Operation::EcbDecrypt}) {
        for (int round = 0; round < 20; ++round) {
            const Keying keying{random.Bytes(random.Between(1, 56)), random.Bytes(8)};
            const std::string input = random.Bytes(8 * random.Between(100, 400));
            const Result expected = Scalar([&] { return Apply(operation, keying, input); });
            TBlowfish bf;
            Key(bf, ModeOf(operation), keying);
            std::string output;
            std::string log;  // the lengths of the calls, for the trace
            for (std::size_t at = 0; at < input.size();) {
                const std::size_t blocks =
                    random.Between(0, 1) ? kSplitEnds[random.Between(0, 15)] : random.Between(0, 100);
                const std::size_t n = std::min(8 * blocks, input.size() - at);
                log += std::to_string(n / 8) + " ";
                std::string piece = input.substr(at, n);
                bf.DecryptBlocksInPlace(piece.data(), piece.size());
                output += piece;
                at += n;
                if (operation != Operation::EcbDecrypt && n > 0) {
                    ASSERT_EQ(ToHex(AsString(bf.FeedbackRegister())), ToHex(input.substr(at - 8, 8)))
                        << Name(operation) << ", calls of " << log;
                }
            }
            ASSERT_EQ(ToHex(output), ToHex(expected.bytes)) << Name(operation) << ", calls of " << log;
        }
    }
}

// What the window and varnel-cli do: lines encrypted one after another in
// one CBC chain, their ciphertexts decrypted in one batched call.
TEST_P(CipherPathTest, BatchedLinesComeBack) {
    Random random(0x7A7E'0004);
    const Keying keying{random.Bytes(random.Between(1, 56)), random.Bytes(random.Between(0, 20))};
    TBlowfish encrypt;
    Key(encrypt, TCipherMode::CBC, keying);
    std::string plain, cipher, piece;
    for (int line = 0; line < 300; ++line) {
        const std::string text = random.Bytes(random.Between(0, 130));
        encrypt.EncryptString(text, piece);
        cipher += piece;
        if (!text.empty()) plain += Pad(text);
    }
    TBlowfish decrypt;
    Key(decrypt, TCipherMode::CBC, keying);
    decrypt.DecryptBlocksInPlace(cipher.data(), cipher.size());
    EXPECT_EQ(ToHex(cipher), ToHex(plain));
    EXPECT_EQ(ToHex(AsString(decrypt.FeedbackRegister())), ToHex(AsString(encrypt.FeedbackRegister())));
}

TEST_P(CipherPathTest, ForcedPathIsInUse) { EXPECT_EQ(CipherPathInUse(), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Paths, CipherPathTest, ::testing::ValuesIn(kAllCipherPaths),
                         [](const auto& info) { return std::string(CipherPathName(info.param)); });

// ---- the choice

// VARNEL_CIPHER_PATH, when set (CTest runs this program once with each
// path's name and with a name that is none), decides; a path the processor
// lacks, or a name that is none, gives scalar. Without it, or with "auto",
// the calibration chooses among the paths the processor has.
TEST(CipherPathChoice, FollowsTheEnvironment) {
    const char* forced = std::getenv("VARNEL_CIPHER_PATH");
    const std::string name = forced != nullptr ? forced : "";
    const TCipherPath chosen = ChosenCipherPath();
    std::cout << "[   PATH   ] " << CipherPathName(chosen) << " (VARNEL_CIPHER_PATH=" << name << ")" << std::endl;
    EXPECT_TRUE(CipherPathAvailable(chosen));
    if (name.empty() || name == "auto") return;
    TCipherPath expected = TCipherPath::Scalar;
    for (const TCipherPath path : kAllCipherPaths)
        if (name == CipherPathName(path) && CipherPathAvailable(path)) expected = path;
    EXPECT_EQ(chosen, expected);
}

TEST(CipherPathChoice, ScalarIsAlwaysAvailableAndAPathMissingIsRefused) {
    EXPECT_TRUE(CipherPathAvailable(TCipherPath::Scalar));
    for (const TCipherPath path : kAllCipherPaths) {
        if (CipherPathAvailable(path)) continue;
        const TCipherPath before = CipherPathInUse();
        EXPECT_FALSE(ForceCipherPath(path)) << CipherPathName(path);
        EXPECT_EQ(CipherPathInUse(), before);
    }
}

}  // namespace
}  // namespace varnel::test
