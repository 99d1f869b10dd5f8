// The Windows program's conversion between the text of its controls
// (UTF-16) and bytes in code page 874, as Windows (here Wine) does it, and
// the command flow on it: a character that code page 874 lacks is named, by
// its code, with its line, as the error box says it, wherever the conversion
// finds it; a key's is not named, the key being secret.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commandflow.h"
#include "commands/commands.h"
#include "commands/texts.h"
#include "platform/win32/codepage.h"
#include "support/fake_command_window.h"

namespace varnel::win32 {
namespace {

constexpr unsigned kCodePage = 874;

// The bytes of a text that code page 874 holds in full.
std::string Encoded(std::u16string_view text) {
    std::string out;
    const std::optional<std::size_t> at = WinCodePage(874).Encode(text, out);
    EXPECT_FALSE(at) << "unrepresentable at " << *at;
    return out;
}

struct Mapping {
    wchar_t character;
    unsigned char byte;
};

// ASCII, the punctuation Windows puts at 0x80..0x9F, and the Thai block.
constexpr Mapping kMappings[] = {
    {L'A', 0x41},   {L'\t', 0x09},  {L'~', 0x7E},   {0x20AC, 0x80}, {0x2026, 0x85}, {0x2018, 0x91},
    {0x201D, 0x94}, {0x2013, 0x96}, {0x2014, 0x97}, {0x00A0, 0xA0}, {0x0E01, 0xA1}, {0x0E2E, 0xCE},
    {0x0E3A, 0xDA}, {0x0E3F, 0xDF}, {0x0E4F, 0xEF}, {0x0E50, 0xF0}, {0x0E5B, 0xFB},
};

TEST(CodePage874, MapsEachCharacterToItsByteAndBack) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(m.character));
        const std::string byte(1, static_cast<char>(m.byte));
        EXPECT_EQ(Encoded(std::u16string(1, static_cast<char16_t>(m.character))), byte);
        EXPECT_EQ(BytesToEditText(874, byte), std::wstring(1, m.character));
    }
}

// The bytes that the commands take for text: those that come back unchanged
// from the window's own two conversions, asked here of the API directly.
// MultiByteToWideChar without flags, as BytesToEditText874 calls it; then
// WideCharToMultiByte with no look-alike and no default character, as
// Encode calls it. A byte is named by the character that comes back to it;
// no byte that Windows calls valid fails to come back.
TEST(CodePage874, TextBytesAreThoseWindowsConvertsBothWaysStrictly) {
    const WinCodePage codePage(874);
    for (unsigned b = 0; b < 256; ++b) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        const char byte = static_cast<char>(b);
        wchar_t character[2] = {};
        const int chars = MultiByteToWideChar(kCodePage, 0, &byte, 1, character, 2);
        ASSERT_EQ(chars, 1);
        char back[4] = {};
        BOOL usedDefaultChar = TRUE;
        const int bytes = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, character, 1, back, sizeof back, nullptr,
                                              &usedDefaultChar);
        const bool roundTrip = bytes == 1 && back[0] == byte && !usedDefaultChar;
        EXPECT_EQ(codePage.IsText(std::string(1, byte)), roundTrip);

        wchar_t valid[2] = {};
        const bool isValid = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, &byte, 1, valid, 2) == 1;
        EXPECT_TRUE(roundTrip || !isValid);
        const char32_t named = roundTrip ? character[0] : U'\uFFFD';
        EXPECT_EQ(codePage.Characters(std::string(1, byte)), std::u32string(1, named));
    }
}

// The other way round: every character that the window's text may hold and
// Encode takes is one byte that is text, and names that character. So
// whatever Encrypt is given decrypts to text.
TEST(CodePage874, EveryCharacterTheWindowConvertsIsText) {
    const WinCodePage codePage(874);
    std::size_t converted = 0;
    for (unsigned unit = 1; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // half a pair: reported, never converted
        const std::u16string character(1, static_cast<char16_t>(unit));
        std::string byte;
        if (codePage.Encode(character, byte)) continue;
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unit);
        ++converted;
        ASSERT_EQ(byte.size(), 1u);
        EXPECT_TRUE(codePage.IsText(byte));
        EXPECT_EQ(codePage.Characters(byte), std::u32string(1, static_cast<char32_t>(unit)));
    }
    // NUL aside, which an edit control cannot hold.
    EXPECT_GE(converted, 200u);
}

// Bytes that a person can type or paste and Encrypt takes, which the commands
// once questioned after Decrypt: control characters, DEL, and what Windows
// puts at bytes that Thai leaves free: C1 controls, and private-use
// characters, which Wine's MB_ERR_INVALID_CHARS calls invalid although
// they convert both ways.
TEST(CodePage874, ControlAndUnassignedBytesAreText) {
    using namespace std::string_literals;
    const WinCodePage codePage(874);
    const struct {
        char byte;
        char32_t character;
    } named[] = {
        {'\0', U'\0'},       {'\a', U'\a'},       {'\t', U'\t'},       {'\v', U'\v'},       {'\f', U'\f'},
        {'\x1B', U'\x1B'},   {'\x7F', U'\x7F'},   {'\x81', U'\u0081'}, {'\x88', U'\u0088'}, {'\x9F', U'\u009F'},
        {'\xDB', U'\uF8C1'}, {'\xDE', U'\uF8C4'}, {'\xFC', U'\uF8C5'}, {'\xFF', U'\uF8C8'},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(static_cast<unsigned char>(n.byte)));
        EXPECT_TRUE(codePage.IsText(std::string(1, n.byte)));
        EXPECT_EQ(codePage.Characters(std::string(1, n.byte)), std::u32string(1, n.character));
    }
    EXPECT_TRUE(codePage.IsText("\f\x1B\x7F"s + '\0' + "\xA1\xDB text"));
    EXPECT_TRUE(codePage.IsText(""));
}

TEST(CodePage874, KeepsLineBreaksAndEmptyText) {
    EXPECT_EQ(Encoded(u"a\r\nb\nc\r\r\n"), "a\r\nb\nc\r\r\n");
    EXPECT_EQ(BytesToEditText(874, "a\r\nb\nc\r\r\n"), L"a\r\nb\nc\r\r\n");
    EXPECT_EQ(Encoded(u""), "");
    EXPECT_EQ(BytesToEditText(874, ""), L"");
}

TEST(CodePage874, EncodeReplacesWhatOutHeld) {
    const WinCodePage codePage(874);
    for (const char* before : {"", "a longer text than the result", "\xA1\xA2"}) {
        SCOPED_TRACE(before);
        std::string out = before;
        EXPECT_FALSE(codePage.Encode(u"\u0E01b", out));
        EXPECT_EQ(out,
                  "\xA1"
                  "b");
        out = before;
        EXPECT_FALSE(codePage.Encode(u"", out));
        EXPECT_EQ(out, "");
    }
}

struct Unrepresentable {
    std::u16string text;
    std::size_t line;       // 1-based, split at "\n", "\r\n" and "\r"
    const char* character;  // as the error box names it
    const char* what;
};

// Windows would write a look-alike for several of these ("e" for "é", "A"
// for a full-width "A") and not report it unless asked not to. Encode gives
// the index (tests/commands); the command flow names the character and its
// line from it.
const Unrepresentable kUnrepresentable[] = {
    {u"caf\u00E9", 1, "“é”, U+00E9", "Latin letter with an accent"},
    {u"ok\r\nok\r\n\uFF21", 3, "“Ａ”, U+FF21", "full-width letter, CRLF breaks"},
    {u"a\nb\rc\r\nd\u4E2D", 4, "“中”, U+4E2D", "CJK character, mixed breaks"},
    {u"\r\n\r\nx\U0001F600", 3, "“😀”, U+1F600", "surrogate pair after empty lines"},
    {u"\xD800", 1, "U+D800", "lone surrogate"},
    {u"secret\xD83D", 1, "U+D83D", "high surrogate at the end"},
    {u"ok\r\nfine\xD83D", 2, "U+D83D", "high surrogate at the end of the last line"},
    {u"a\xD83D\nb", 1, "U+D83D", "high surrogate before a line break"},
    {u"\U0001F600", 1, "“😀”, U+1F600", "a whole pair"},
    {u"x\xDE00", 1, "U+DE00", "low surrogate at the end"},
    {u"\u0E01\u0E02\n\u0E03\u0100", 2, "“Ā”, U+0100", "after Thai that converts"},
    {u"\r\r\u00E9\u00E8", 3, "“é”, U+00E9", "lone CRs, the first of two"},
    {u"\xDE00\xD83D", 1, "U+DE00", "a low surrogate before a high one: two halves, not a pair"},
};

TEST(FlowOnCodePage874, NamesTheCharacterItLacksAndItsLine) {
    const WinCodePage codePage(874);
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        test::FakeCommandWindow window;
        window.key = u"key";
        window.text = u.text;
        TBlowfish cipher;
        app::RunWindowCommand(app::CommandKind::Encrypt, cipher, codePage, window);
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.errors[0].text, app::texts::Unencodable(874) + " (" + u.character + ").");
        EXPECT_EQ(window.errors[0].informative,
                  "Line " + std::to_string(u.line) + " could not be converted. The text was not changed.");
        EXPECT_FALSE(window.replacedBy);
        EXPECT_EQ(window.fixedErrors, 0);
    }
}

TEST(FlowOnCodePage874, NamesTheKeyButNotItsCharacter) {
    const WinCodePage codePage(874);
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        test::FakeCommandWindow window;
        window.key = u.text;
        window.text = u"text";
        TBlowfish cipher;
        app::RunWindowCommand(app::CommandKind::Encrypt, cipher, codePage, window);
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.errors[0].text, std::string(app::texts::UnencodableKey(874)) + ".");
        EXPECT_EQ(window.errors[0].informative, "The key could not be used. The text was not changed.");
        EXPECT_FALSE(window.replacedBy);
        EXPECT_EQ(window.fixedErrors, 0);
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
    for (const auto& c : cases) EXPECT_EQ(BytesToEditText(874, c.bytes), c.text);
}

}  // namespace
}  // namespace varnel::win32
