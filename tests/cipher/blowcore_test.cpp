// The Blowfish core: its constant tables, the key schedule and the block
// operations, beyond the published vectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"

namespace varnel::test {
namespace {

bool SameTables(const TBlowCore& a, const TBlowCore& b) {
    return std::memcmp(a.P, b.P, sizeof a.P) == 0 && std::memcmp(a.S, b.S, sizeof a.S) == 0;
}

std::string RandomBytes(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

TEST(BlowCore, NewCoreIsAllZeros) {
    const TBlowCore core;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&core);
    const std::size_t wiped = sizeof core.P + sizeof core.S + sizeof core.Block;
    EXPECT_TRUE(std::all_of(bytes, bytes + wiped, [](unsigned char b) { return b == 0; }));
}

TEST(BlowCore, LoadTablesCopiesTheDigitsOfPi) {
    TBlowCore core;
    core.LoadTables();
    // The first and last words, and the first of each S-box, which also pins
    // the order in which the boxes follow one another.
    const struct {
        const char* where;
        std::uint32_t actual, expected;
    } words[] = {
        {"P[0]", core.P[0], 0x243F6A88},           {"P[1]", core.P[1], 0x85A308D3},
        {"P[17]", core.P[17], 0x8979FB1B},         {"S[0][0]", core.S[0][0], 0xD1310BA6},
        {"S[0][255]", core.S[0][255], 0x6E85076A}, {"S[1][0]", core.S[1][0], 0x4B7A70E9},
        {"S[2][0]", core.S[2][0], 0xE93D5A68},     {"S[3][0]", core.S[3][0], 0x3A39CE37},
        {"S[3][255]", core.S[3][255], 0x3AC372E6},
    };
    for (const auto& w : words) EXPECT_EQ(w.actual, w.expected) << w.where;
}

// The key is read cyclically over the 72 bytes that the P-array takes, so a
// key and the same key written several times over give the same schedule:
// one byte b acts as b repeated in every word, and a 56-byte key made of
// seven copies of 8 bytes wraps around to its first 16 bytes.
TEST(BlowCore, RepeatedKeyGivesTheSameSchedule) {
    const struct {
        std::string unit;
        std::size_t copies;
    } cases[] = {
        {"\xA5", 4}, {"\x5A", 56},    {std::string(1, '\0'), 56},
        {"abc", 2},  {"8bytekey", 7}, {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQR", 1},
    };
    for (const auto& c : cases) {
        std::string repeated;
        for (std::size_t i = 0; i < c.copies; ++i) repeated += c.unit;
        SCOPED_TRACE("key " + ToHex(c.unit) + " x" + std::to_string(c.copies));
        TBlowCore once, many;
        once.ExpandKey(AsBytes(c.unit));
        many.ExpandKey(AsBytes(repeated));
        EXPECT_TRUE(SameTables(once, many));
    }
}

TEST(BlowCore, ScheduleDependsOnTheKeyAlone) {
    const std::string key = "first key", other = "another, longer key";
    TBlowCore reference, twice, between;
    reference.ExpandKey(AsBytes(key));
    twice.ExpandKey(AsBytes(key));
    twice.ExpandKey(AsBytes(key));
    between.ExpandKey(AsBytes(key));
    between.ExpandKey(AsBytes(other));
    EXPECT_FALSE(SameTables(reference, between));
    between.ExpandKey(AsBytes(key));
    EXPECT_TRUE(SameTables(reference, twice));
    EXPECT_TRUE(SameTables(reference, between));
}

TEST(BlowCore, DecipherBlockRestoresAnyBlock) {
    std::mt19937 rng(8);
    for (int k = 0; k < 20; ++k) {
        TBlowCore core;
        core.ExpandKey(AsBytes(RandomBytes(rng, 1 + rng() % 56)));
        for (int i = 0; i < 50; ++i) {
            const std::string block = RandomBytes(rng, 8);
            std::memcpy(core.Block, block.data(), 8);
            core.EncipherBlock();
            EXPECT_NE(AsString(core.Block), block);
            core.DecipherBlock();
            ASSERT_EQ(ToHex(AsString(core.Block)), ToHex(block));
        }
    }
}

}  // namespace
}  // namespace varnel::test
