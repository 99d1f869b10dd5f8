// The radix-64 text codec: alphabet "+-0-9A-Za-z", no padding character.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "cipher/blowfish.h"
#include "support/engine_fixtures.h"

namespace varnel::test {
namespace {

using namespace std::string_literals;

const std::string kInvalidCharacter = message::kInvalidCharacter;

// Worked out by hand from the alphabet, six bits to a character.
const struct {
    std::string bytes, text;
} kPinned[] = {
    {"", ""},
    {"\0"s, "++"},
    {"\0\0"s, "+++"},
    {"\0\0\0"s, "++++"},
    {"\x01", "+E"},
    {"\xFF", "zk"},  // a final single byte gives two characters, not three
    {"\xFF\0"s, "zk+"},
    {"\xFF\xFF", "zzw"},
    {"\xFF\xFF\xFF", "zzzz"},
    {"Man", "HK3i"},
    {"\x00\x10\x83\x10\x51\x87\x20\x92\x8B"s, "+-0123456789"},  // values 0..11
    {"\x00\x10\x83\x10\x51\x87\x20\x92"s, "+-012345676"},       // 8 bytes: a final pair
    {"\x30\xD3\x8F", "ABCD"},                                   // values 12..15
    {"\x92\x59\xA7", "YZab"},                                   // values 36..39
    {"\xF3\xDF\xBF", "wxyz"},                                   // values 60..63
};

TEST(Base64, PinnedEncodings) {
    for (const auto& p : kPinned) {
        SCOPED_TRACE("bytes " + ToHex(p.bytes));
        EXPECT_EQ(EncodeBase64(p.bytes), p.text);
        EXPECT_EQ(ToHex(DecodeBase64(p.text)), ToHex(p.bytes));
    }
}

TEST(Base64, EncodedLengths) {
    const struct {
        std::size_t bytes, characters;
    } lengths[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {8, 11}, {16, 22}, {24, 32}, {32, 43}};
    for (const auto& l : lengths) {
        SCOPED_TRACE(std::to_string(l.bytes) + " bytes");
        const std::string text = EncodeBase64(std::string(l.bytes, '\xA7'));
        EXPECT_EQ(text.size(), l.characters);
        EXPECT_EQ(DecodeBase64(text).size(), l.bytes);
    }
}

// The buffer form writes exactly the encoded length, not a character more.
TEST(Base64, BufferFormWritesExactlyTheEncodedLength) {
    for (std::size_t n = 0; n <= 10; ++n) {
        const std::string bytes(n, '\xC3');
        const std::size_t length = EncodedBase64Length(n);
        std::string buffer(length + 1, '#');
        EncodeBase64To(bytes, buffer.data());
        EXPECT_EQ(buffer, EncodeBase64(bytes) + "#") << n << " bytes";
    }
}

TEST(Base64, RoundTripOfAnyBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);

    std::mt19937 rng(64);
    // Byte values drawn so that 0 and 255 are frequent.
    const std::string favourites = "\0\xFF\x01\xFE\x80\x7F"s;
    for (std::size_t n = 0; n <= 100; ++n) {
        for (int round = 0; round < 4; ++round) {
            std::string bytes(n, '\0');
            for (char& c : bytes) c = rng() % 2 ? favourites[rng() % favourites.size()] : static_cast<char>(rng());
            ASSERT_EQ(ToHex(DecodeBase64(EncodeBase64(bytes))), ToHex(bytes));
        }
    }
}

// Every character: its value is its place in the alphabet, or it is refused,
// alone as well as within a text.
TEST(Base64, ValueOfEveryCharacter) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        SCOPED_TRACE("character code " + std::to_string(code));
        const std::size_t place = Base64Alphabet.find(c);
        if (place != std::string_view::npos) {
            EXPECT_EQ(Base64Value(c), place);
            EXPECT_EQ(DecodeBase64(std::string(1, c)), "");  // a lone character gives no byte
            // Sixteen of it: four groups of the same three bytes.
            const auto group = static_cast<std::uint32_t>(place * 0x41041);  // the six bits four times
            const std::string bytes{static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                                    static_cast<char>(group)};
            EXPECT_EQ(ToHex(DecodeBase64(std::string(16, c))), ToHex(bytes + bytes + bytes + bytes));
        } else {
            ExpectError<EConvertError>([&] { Base64Value(c); }, kInvalidCharacter);
            ExpectError<EConvertError>([&] { DecodeBase64(std::string(1, c)); }, kInvalidCharacter);
            ExpectError<EConvertError>([&] { DecodeBase64(std::string(16, c)); }, kInvalidCharacter);
        }
    }
}

// An invalid character anywhere is refused: at the start, in the middle and
// at the end, in whole groups of four and in a final short group, and
// appended to an otherwise valid text.
TEST(Base64, InvalidCharacterAnywhere) {
    // 12, 11 and 36 characters (the decoder takes sixteen at a time where it can)
    const std::string valid[] = {"HK3iHK3iHK3i", "HK3iHK3iHK3", "HK3iHK3iHK3iHK3iHK3iHK3iHK3iHK3iHK3i"};
    const std::string invalid = " =/\n\r\t\0\x80\xFF.*_"s;
    for (const char bad : invalid) {
        for (const std::string& text : valid) {
            std::vector<std::string> broken = {text + bad};
            for (const std::size_t at : {std::size_t{0}, text.size() / 2, std::size_t{15}, text.size() - 1}) {
                if (at >= text.size()) continue;
                broken.push_back(text);
                broken.back()[at] = bad;
            }
            for (const std::string& t : broken) {
                SCOPED_TRACE("text " + ToHex(t));
                ExpectError<EConvertError>([&] { DecodeBase64(t); }, kInvalidCharacter);
            }
        }
    }
}

// A final group of two or three characters carries 12 or 18 bits, of which
// only 8 or 16 make bytes; the rest is dropped whatever it holds.
TEST(Base64, BitsBeyondWholeBytesAreIgnored) {
    const struct {
        std::string text, bytes;
    } cases[] = {
        {"zk", "\xFF"},      {"zz", "\xFF"},   {"+z", "\x03"},       {"zzw", "\xFF\xFF"},
        {"zzz", "\xFF\xFF"}, {"HK3iz", "Man"}, {"HK3i+-", "Man\0"s}, {"HK3i+zz", "Man\x03\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text " + c.text);
        EXPECT_EQ(ToHex(DecodeBase64(c.text)), ToHex(c.bytes));
    }
}

// The run form decodes up to the first character outside the alphabet: a
// stop at every place within and between groups gives the run's length and
// exactly the bytes of the text before the stop, not one written beyond.
TEST(Base64, RunEndsAtTheFirstCharacterOutsideTheAlphabet) {
    // 48 characters: blocks of sixteen, and groups after a block with the stop
    const std::string text = EncodeBase64("Blowfish in lines, sixteen at a time");
    for (const char stop : "\r\n =\x80"s) {
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const std::string stopped = text.substr(0, at) + stop + text.substr(at);
            const std::string expected = DecodeBase64(text.substr(0, at));
            std::string buffer(stopped.size() + 1, '#');
            SCOPED_TRACE("stop " + ToHex(std::string(1, stop)) + " at " + std::to_string(at));
            EXPECT_EQ(DecodeBase64Run(stopped, buffer.data()), at);
            EXPECT_EQ(ToHex(buffer.substr(0, expected.size() + 1)), ToHex(expected + "#"));
        }
    }
    std::string buffer(text.size(), '#');
    EXPECT_EQ(DecodeBase64Run(text, buffer.data()), text.size());
    EXPECT_EQ(DecodeBase64Run("", buffer.data()), 0u);
}

}  // namespace
}  // namespace varnel::test
