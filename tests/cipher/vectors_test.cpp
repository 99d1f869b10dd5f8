// The published Blowfish test vectors (tests/data) through the core, through
// the component in smNormal, and through the reference chain that the other
// tests compare the engine with.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"
#include "support/reference_chain.h"

namespace varnel::test {
namespace {

// The halves of a block as the cipher reads them: big-endian words.
std::uint32_t WordAt(std::string_view bytes, std::size_t at) {
    std::uint32_t w = 0;
    for (std::size_t i = at; i < at + 4; ++i) w = w << 8 | static_cast<unsigned char>(bytes[i]);
    return w;
}

std::string Xor(std::string_view a, std::string_view b) {
    std::string out(a);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

// ---- One block under one key: the ECB set and the variable-key-length set.

struct BlockVector {
    std::string name;
    std::string key, plain, cipher;
};

void PrintTo(const BlockVector& v, std::ostream* os) { *os << v.name; }

std::vector<BlockVector> BlockVectors() {
    std::vector<BlockVector> all;
    for (const auto& [file, prefix] :
         {std::pair{"blowfish_ecb.txt", "ecb"}, std::pair{"blowfish_variable_key.txt", "keylength"}})
        for (const Record& r : ReadRecords(file, 3))
            all.push_back({std::string(prefix) + "_line" + std::to_string(r.line), FromHex(r.fields[0]),
                           FromHex(r.fields[1]), FromHex(r.fields[2])});
    return all;
}

class BlockVectorTest : public ::testing::TestWithParam<BlockVector> {};

TEST_P(BlockVectorTest, CoreBlockOperations) {
    const BlockVector& v = GetParam();
    TBlowCore core;
    core.ExpandKey(AsBytes(v.key));
    std::memcpy(core.Block, v.plain.data(), 8);
    core.EncipherBlock();
    EXPECT_EQ(ToHex(AsString(core.Block)), ToHex(v.cipher));
    core.DecipherBlock();
    EXPECT_EQ(ToHex(AsString(core.Block)), ToHex(v.plain));
}

TEST_P(BlockVectorTest, CoreWordOperations) {
    const BlockVector& v = GetParam();
    TBlowCore core;
    core.ExpandKey(AsBytes(v.key));
    std::uint32_t left = WordAt(v.plain, 0), right = WordAt(v.plain, 4);
    core.Left = &left;
    core.Right = &right;
    core.Encipher();
    EXPECT_EQ(left, WordAt(v.cipher, 0));
    EXPECT_EQ(right, WordAt(v.cipher, 4));
    core.Decipher();
    EXPECT_EQ(left, WordAt(v.plain, 0));
    EXPECT_EQ(right, WordAt(v.plain, 4));
}

TEST_P(BlockVectorTest, ComponentInEcb) {
    const BlockVector& v = GetParam();
    TBlowfish bf;
    bf.SetCipherMode(TCipherMode::ECB);
    bf.SetStringMode(TStringMode::smNormal);
    bf.SetKey(v.key);
    std::string cipher, plain;
    bf.EncryptString(v.plain, cipher);
    ASSERT_EQ(cipher.size(), 16u);  // the vector's block, then a block of padding
    EXPECT_EQ(ToHex(cipher.substr(0, 8)), ToHex(v.cipher));
    bf.DecryptString(cipher, plain);
    EXPECT_EQ(ToHex(plain), ToHex(v.plain));
}

TEST_P(BlockVectorTest, ReferenceChainInEcb) {
    const BlockVector& v = GetParam();
    test::ReferenceChain reference(v.key, "");
    EXPECT_EQ(ToHex(reference.Encrypt(test::ReferenceMode::ECB, v.plain)), ToHex(v.cipher));
    EXPECT_EQ(ToHex(reference.Decrypt(test::ReferenceMode::ECB, v.cipher)), ToHex(v.plain));
}

INSTANTIATE_TEST_SUITE_P(Published, BlockVectorTest, ::testing::ValuesIn(BlockVectors()),
                         [](const auto& info) { return info.param.name; });

// ---- The chaining set: CBC, CFB-64 and OFB-64 over several blocks.

struct ModeVector {
    std::string name;
    TCipherMode mode;
    std::string key, iv, plain, cipher;
};

void PrintTo(const ModeVector& v, std::ostream* os) { *os << v.name; }

std::vector<ModeVector> ModeVectors() {
    std::vector<ModeVector> all;
    for (const Record& r : ReadRecords("blowfish_modes.txt", 5)) {
        const std::string& m = r.fields[0];
        const TCipherMode mode = m == "CBC"   ? TCipherMode::CBC
                                 : m == "CFB" ? TCipherMode::CFB
                                 : m == "OFB" ? TCipherMode::OFB
                                              : throw std::runtime_error("unknown mode " + m);
        all.push_back(
            {m, mode, FromHex(r.fields[1]), FromHex(r.fields[2]), FromHex(r.fields[3]), FromHex(r.fields[4])});
    }
    return all;
}

class ModeVectorTest : public ::testing::TestWithParam<ModeVector> {
protected:
    // The vector's key and mode, raw bytes, and the chain started at iv
    // (an 8-byte IV text folds to itself).
    void Start(std::string_view iv) {
        const ModeVector& v = GetParam();
        bf_.SetCipherMode(v.mode);
        bf_.SetStringMode(TStringMode::smNormal);
        bf_.SetKey(v.key);
        bf_.SetIV(iv);
    }

    TBlowfish bf_;
};

// The component pads, so only the leading bytes of its output can match:
// all of them in CFB and OFB, where each ciphertext byte depends on the
// plaintext byte at its position and the blocks before.
TEST_P(ModeVectorTest, WholePlaintextInOneString) {
    const ModeVector& v = GetParam();
    Start(v.iv);
    std::string cipher, plain;
    bf_.EncryptString(v.plain, cipher);
    ASSERT_GT(cipher.size(), v.cipher.size());
    EXPECT_EQ(ToHex(cipher.substr(0, v.cipher.size())), ToHex(v.cipher));

    bf_.SetIV(v.iv);
    bf_.DecryptString(cipher, plain);
    EXPECT_EQ(ToHex(plain), ToHex(v.plain));
}

// Every block after the first continues the chain from a feedback value that
// can be given as the IV: the previous ciphertext block in CBC and CFB, the
// previous key-stream block (ciphertext xor plaintext) in OFB. Starting there
// must reproduce the rest of the vector.
TEST_P(ModeVectorTest, RestartAtEveryBlock) {
    const ModeVector& v = GetParam();
    for (std::size_t at = 8; at < v.cipher.size(); at += 8) {
        SCOPED_TRACE("restart at byte " + std::to_string(at));
        const std::string previousCipher = v.cipher.substr(at - 8, 8);
        const std::string feedback =
            v.mode == TCipherMode::OFB ? Xor(previousCipher, v.plain.substr(at - 8, 8)) : previousCipher;
        Start(feedback);
        std::string cipher;
        bf_.EncryptString(v.plain.substr(at), cipher);
        EXPECT_EQ(ToHex(cipher.substr(0, v.cipher.size() - at)), ToHex(v.cipher.substr(at)));
    }
}

// Decryption adds no padding, so the whole blocks of the vector's ciphertext
// may be decrypted in any split into strings, one chain across the calls.
// Each string loses its final byte to unpadding: in this plaintext the bytes
// that end a block are never in 1..8.
TEST_P(ModeVectorTest, DecryptWholeBlocksInEverySplit) {
    const ModeVector& v = GetParam();
    const std::size_t blocks = v.cipher.size() / 8;
    for (std::size_t b = 1; b <= blocks; ++b) {
        const auto last = static_cast<unsigned char>(v.plain[8 * b - 1]);
        ASSERT_TRUE(last == 0 || last > 8);
    }
    // Bit i of split set: a new string starts at block i + 1.
    for (unsigned split = 0; split < 1u << (blocks - 1); ++split) {
        SCOPED_TRACE("split " + std::to_string(split));
        Start(v.iv);
        std::size_t begin = 0;
        for (std::size_t b = 1; b <= blocks; ++b) {
            if (b < blocks && (split >> (b - 1) & 1) == 0) continue;
            const std::size_t end = 8 * b;
            std::string plain;
            bf_.DecryptString(v.cipher.substr(begin, end - begin), plain);
            EXPECT_EQ(ToHex(plain), ToHex(v.plain.substr(begin, end - begin - 1)));
            begin = end;
        }
    }
}

// The reference chain takes whole blocks: the plaintext filled up with zero
// bytes, of whose ciphertext the vector's must be the leading bytes (in CFB
// and OFB each ciphertext byte depends only on the plaintext up to it).
TEST_P(ModeVectorTest, ReferenceChainInOneCall) {
    const ModeVector& v = GetParam();
    std::string filled = v.plain;
    filled.resize((filled.size() + 7) / 8 * 8, '\0');
    test::ReferenceChain encrypt(v.key, v.iv), decrypt(v.key, v.iv);
    const std::string cipher = encrypt.Encrypt(ReferenceModeOf(v.mode), filled);
    EXPECT_EQ(ToHex(cipher.substr(0, v.cipher.size())), ToHex(v.cipher));
    EXPECT_EQ(ToHex(decrypt.Decrypt(ReferenceModeOf(v.mode), cipher)), ToHex(filled));
}

// The whole blocks of the vector in every split into calls, with or without
// an ECB call between them: the chain carries on from call to call, and
// after each call in the vector's mode the register holds the last
// ciphertext block (CBC, CFB) or the last key-stream block (OFB); ECB leaves
// it alone.
TEST_P(ModeVectorTest, ReferenceChainInEverySplit) {
    const ModeVector& v = GetParam();
    const test::ReferenceMode mode = ReferenceModeOf(v.mode);
    const std::size_t blocks = v.plain.size() / 8;
    auto hex = [](const test::Block& block) { return ToHex(AsString(block)); };
    for (const bool ecbBetween : {false, true}) {
        for (unsigned split = 0; split < 1u << (blocks - 1); ++split) {
            SCOPED_TRACE("split " + std::to_string(split) + (ecbBetween ? ", ECB between" : ""));
            test::ReferenceChain encrypt(v.key, v.iv), decrypt(v.key, v.iv);
            std::size_t begin = 0;
            for (std::size_t b = 1; b <= blocks; ++b) {
                if (b < blocks && (split >> (b - 1) & 1) == 0) continue;
                const std::size_t end = 8 * b;
                const std::string plain = v.plain.substr(begin, end - begin);
                const std::string cipher = v.cipher.substr(begin, end - begin);
                EXPECT_EQ(ToHex(encrypt.Encrypt(mode, plain)), ToHex(cipher));
                EXPECT_EQ(ToHex(decrypt.Decrypt(mode, cipher)), ToHex(plain));
                const std::string lastCipher = v.cipher.substr(end - 8, 8);
                const std::string feedback =
                    v.mode == TCipherMode::OFB ? Xor(lastCipher, v.plain.substr(end - 8, 8)) : lastCipher;
                EXPECT_EQ(hex(encrypt.Feedback()), ToHex(feedback));
                EXPECT_EQ(hex(decrypt.Feedback()), ToHex(feedback));
                if (ecbBetween) {
                    encrypt.Encrypt(test::ReferenceMode::ECB, "any data");
                    decrypt.Decrypt(test::ReferenceMode::ECB, "any data");
                }
                begin = end;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Published, ModeVectorTest, ::testing::ValuesIn(ModeVectors()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace varnel::test
