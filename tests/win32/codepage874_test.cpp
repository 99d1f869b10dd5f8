// The Windows program's conversion between the text of its controls
// (UTF-16) and bytes in code page 874, as Windows (here Wine) does it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codepage874.h"
#include "commands.h"

namespace varnel::win32 {
namespace {

struct Mapping {
    wchar_t character;
    unsigned char byte;
};

// ASCII, the punctuation Windows puts at 0x80..0x9F, and the Thai block.
constexpr Mapping kMappings[] = {
    {L'A', 0x41},    {L'\t', 0x09},   {L'~', 0x7E},    {0x20AC, 0x80}, {0x2026, 0x85},
    {0x2018, 0x91},  {0x201D, 0x94},  {0x2013, 0x96},  {0x2014, 0x97}, {0x00A0, 0xA0},
    {0x0E01, 0xA1},  {0x0E2E, 0xCE},  {0x0E3A, 0xDA},  {0x0E3F, 0xDF}, {0x0E4F, 0xEF},
    {0x0E50, 0xF0},  {0x0E5B, 0xFB},
};

TEST(CodePage874, MapsEachCharacterToItsByteAndBack) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(m.character));
        const std::string byte(1, static_cast<char>(m.byte));
        EXPECT_EQ(TextToBytes874(std::wstring(1, m.character)), byte);
        EXPECT_EQ(KeyToBytes874(std::wstring(1, m.character)), byte);
        EXPECT_EQ(BytesToEditText874(byte), std::wstring(1, m.character));
    }
}

TEST(CodePage874, EveryTextByteComesBackUnchanged) {
    for (unsigned b = 0; b < 256; ++b) {
        if (!app::IsTextByte874(static_cast<std::uint8_t>(b))) continue;
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const std::string byte(1, static_cast<char>(b));
        const std::wstring text = BytesToEditText874(byte);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(TextToBytes874(text), byte);
    }
}

TEST(CodePage874, KeepsLineBreaksAndEmptyText) {
    EXPECT_EQ(TextToBytes874(L"a\r\nb\nc\r\r\n"), "a\r\nb\nc\r\r\n");
    EXPECT_EQ(BytesToEditText874("a\r\nb\nc\r\r\n"), L"a\r\nb\nc\r\r\n");
    EXPECT_EQ(TextToBytes874(L""), "");
    EXPECT_EQ(KeyToBytes874(L""), "");
    EXPECT_EQ(BytesToEditText874(""), L"");
}

struct Unrepresentable {
    const wchar_t* text;
    std::size_t line;       // 1-based, split at "\n", "\r\n" and "\r"
    const char* character;  // as the message names it
    const char* what;
};

// Windows would write a look-alike for several of these ("e" for "é", "A"
// for a full-width "A") and not report it unless asked not to.
constexpr Unrepresentable kUnrepresentable[] = {
    {L"caf\u00E9", 1, "U+00E9", "Latin letter with an accent"},
    {L"ok\r\nok\r\n\uFF21", 3, "U+FF21", "full-width letter, CRLF breaks"},
    {L"a\nb\rc\r\nd\u4E2D", 4, "U+4E2D", "CJK character, mixed breaks"},
    {L"\r\n\r\nx\U0001F600", 3, "U+1F600", "surrogate pair after empty lines"},
    {L"\xD800", 1, "U+D800", "lone surrogate"},
    {L"\u0E01\u0E02\n\u0E03\u0100", 2, "U+0100", "after Thai that converts"},
    {L"\r\r\u00E9\u00E8", 3, "U+00E9", "lone CRs, the first of two"},
};

TEST(CodePage874, NamesTheCharacterItLacksAndItsLine) {
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        try {
            TextToBytes874(u.text);
            ADD_FAILURE() << "converted";
        } catch (const app::CommandError& error) {
            EXPECT_EQ(error.what(), std::string(app::texts::kUnencodable) + " (" + u.character + ")");
            EXPECT_EQ(error.line(), u.line);
        }
    }
}

TEST(CodePage874, NamesTheKeyButNotItsCharacter) {
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        try {
            KeyToBytes874(u.text);
            ADD_FAILURE() << "converted";
        } catch (const app::CommandError& error) {
            EXPECT_STREQ(error.what(), app::texts::kUnencodableKey);
            EXPECT_TRUE(error.inKey());
        }
    }
}

TEST(CodePage874, AnEditControlGetsEachLineCutAtItsFirstNul) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"ab\0cd\r\nef"s, L"ab\r\nef"},
        {"\0x\ny"s, L"\ny"},
        {"a\0\0b\rc\0"s, L"a\rc"},
        {"\0"s, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(BytesToEditText874(c.bytes), c.text);
}

TEST(WipeWideString, ZeroesTheWholeBufferAndEmpties) {
    std::wstring secret(100, L'k');
    secret.resize(10);  // the cut-off characters are still in the buffer
    const wchar_t* buffer = secret.data();
    WipeWideString(secret);
    EXPECT_TRUE(secret.empty());
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(buffer[i], L'\0') << i;
}

}  // namespace
}  // namespace varnel::win32
