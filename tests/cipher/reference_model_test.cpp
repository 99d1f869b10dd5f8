// The test support library's model of the ciphertext, held against its
// description: the padding, the IV folding, the radix-64 text and the
// reference chain's own limits. (The published vectors run through the
// reference chain in vectors_test.cpp, the window's known answer in the
// command tests.) A fault here would otherwise show only as a disagreement
// with the engine, or not at all where the two share it.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/hex.h"
#include "support/padding.h"
#include "support/radix64.h"
#include "support/reference_chain.h"

namespace varnel::test {
namespace {

std::string BlockHex(const Block& block) { return ToHex({reinterpret_cast<const char*>(block.data()), block.size()}); }

TEST(ReferenceModel, PadAddsOneToEightBytesOfThePadLength) {
    const struct {
        std::string text, padded;  // hex
    } cases[] = {
        {"", "0808080808080808"},
        {"616263", "6162630505050505"},
        {"61626364656667", "6162636465666701"},
        {"6162636465666768", "61626364656667680808080808080808"},
        {"616263646566676869", "61626364656667686907070707070707"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHex(Pad(FromHex(c.text))), c.padded) << c.text;
}

TEST(ReferenceModel, UnpadAndWellPadded) {
    const struct {
        const char* what;
        std::string decrypted, kept;  // hex
        bool well;
    } cases[] = {
        {"five fives", "6162630505050505", "616263", true},
        {"a whole block of eights", "0808080808080808", "", true},
        {"a single one", "6162636465666701", "61626364656667", true},
        {"padding in the second block", "61626364656667680808080808080808", "6162636465666768", true},
        {"four fives where five are named", "6162636405050505", "616263", false},
        {"a two after another byte", "6162636465666702", "616263646566", false},
        {"eights with a seven among them", "0808080808080708", "", false},
        {"a final zero removes itself", "6162636465666700", "61626364656667", false},
        {"a final nine removes itself", "6162636465666709", "61626364656667", false},
        {"a final FF removes itself", "61626364656666FF", "61626364656666", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToHex(Unpad(FromHex(c.decrypted))), c.kept);
        EXPECT_EQ(WellPadded(FromHex(c.decrypted)), c.well);
    }
    EXPECT_THROW(Unpad(""), std::invalid_argument);
    EXPECT_FALSE(WellPadded(""));
}

TEST(ReferenceModel, FoldIVXorsByteIIntoPositionIMod8) {
    const struct {
        std::string text, folded;  // text as is, folded in hex
    } cases[] = {
        {"", "0000000000000000"},
        {"ABCDEFGH", "4142434445464748"},
        {"Plum Garden", "34091B6D20476172"},
        {"ABCDEFGHABCDEFGHZ", "5A00000000000000"},
        {std::string(16, '\xFF'), "0000000000000000"},
        {"\x01", "0100000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(BlockHex(FoldIV(c.text)), c.folded) << ToHex(c.text);
    // The chain starts from it.
    EXPECT_EQ(BlockHex(ReferenceChain("key", "Plum Garden").Feedback()), "34091B6D20476172");
}

TEST(ReferenceModel, Radix64) {
    const struct {
        std::string bytes, text;  // bytes in hex
    } cases[] = {
        {"", ""},
        {"00", "++"},
        {"0000", "+++"},
        {"000000", "++++"},
        {"FF", "zk"},
        {"FFFF", "zzw"},
        {"FFFFFF", "zzzz"},
        {"010203", "+E61"},
        {"01020304", "+E61-+"},
        // The values 0 to 63 in turn: the whole alphabet, in its order.
        {"00108310518720928B30D38F41149351559761969B71D79F8218A39259A7A29AABB2DBAFC31CB3D35DB7E39EBBF3DFBF",
         "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) EXPECT_EQ(Radix64(FromHex(c.bytes)), c.text) << c.bytes;
}

TEST(ReferenceModel, ChainTakesKeysOf1To72BytesAndWholeBlocks) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{56}, std::size_t{72}})
        EXPECT_NO_THROW(ReferenceChain(std::string(length, 'k'), "").EncryptBlocks("8 bytes!")) << length;
    EXPECT_THROW(ReferenceChain("", ""), std::invalid_argument);
    EXPECT_THROW(ReferenceChain(std::string(73, 'k'), ""), std::invalid_argument);

    ReferenceChain chain("key", "IV text");
    const Block start = chain.Feedback();
    EXPECT_THROW(chain.EncryptBlocks("7 bytes"), std::invalid_argument);
    EXPECT_THROW(chain.Decrypt(ReferenceMode::OFB, "nine byte"), std::invalid_argument);
    EXPECT_EQ(chain.Encrypt(ReferenceMode::CFB, ""), "");
    EXPECT_EQ(BlockHex(chain.Feedback()), BlockHex(start));
}

TEST(ReferenceModel, EncryptLineIsPaddedCbcInRadix64) {
    ReferenceChain byLine("key", "Plum Garden"), byParts("key", "Plum Garden");
    for (const std::string line : {"a line", "", "eight by", "a longer line than a block"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(byLine.EncryptLine(line), Radix64(byParts.Encrypt(ReferenceMode::CBC, Pad(line))));
    }
}

}  // namespace
}  // namespace varnel::test
