// The code pages through the commands: the table that names them, a known
// answer for each (key and line in its own letters, their bytes made by
// Python's codecs, the ciphertext by the reference chain), the error that
// names a character outside it and where the first such character lies,
// key lengths counted in its bytes, and the wrong-key check judging
// decrypted bytes with it. On the platform's own
// conversion: Qt's on Linux, the Windows API's under Wine.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/codepagetable.h"
#include "commands/commandflow.h"
#include "commands/commands.h"
#include "commands/lines.h"
#include "support/codepage_answers.h"
#include "support/fake_command_window.h"
#include "support/platform_codepage.h"
#include "support/reference_chain.h"

namespace {

using varnel::app::CodePage;
using varnel::app::CommandKind;
using varnel::test::PlatformCodePage;

// UTF-8 to UTF-16, written here so that no converter under test makes a
// test's input. The test texts are valid UTF-8.
std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The code pages that this platform's program can take: the double-byte
// ones only on Windows, which has them as system code pages.
bool PlatformHas([[maybe_unused]] unsigned codePage) {
#ifdef _WIN32
    return true;
#else
    for (const auto& info : varnel::app::kOfferedCodePages)
        if (info.number == codePage) return true;
    return false;
#endif
}

std::vector<varnel::test::CodePageAnswer> Answers() {
    std::vector<varnel::test::CodePageAnswer> answers;
    for (auto& answer : varnel::test::LoadCodePageAnswers())
        if (PlatformHas(answer.codePage)) answers.push_back(std::move(answer));
    return answers;
}

// Runs one command through the window flow on code page number.
varnel::test::FakeCommandWindow RunFlow(CommandKind kind, unsigned codePage, std::u16string key, std::u16string text) {
    varnel::TBlowfish cipher;
    varnel::test::FakeCommandWindow window;
    window.key = std::move(key);
    window.text = std::move(text);
    varnel::app::RunWindowCommand(kind, cipher, PlatformCodePage(codePage), window);
    EXPECT_FALSE(cipher.KeySet());
    return window;
}

// ---- The table ------------------------------------------------------------

TEST(CodePageTable, NamesTheCodePagesAsMessagesAndMenusShowThem) {
    const struct {
        unsigned number;
        const char* message;
        const char* label;
    } cases[] = {
        {874, "code page 874 (Thai)", "Thai (874)"},
        {1252, "code page 1252 (Western)", "Western (1252)"},
        {1258, "code page 1258 (Vietnamese)", "Vietnamese (1258)"},
        {65001, "code page 65001 (UTF-8)", "UTF-8"},
        {932, "code page 932 (Japanese)", "Japanese (932)"},
        {1361, "code page 1361", "Code page 1361"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(varnel::app::DescribeCodePage(c.number), c.message);
        EXPECT_EQ(varnel::app::CodePageLabel(c.number), c.label);
    }
}

TEST(CodePageTable, ParsesTheOption) {
    const struct {
        const char* text;
        unsigned system;
        std::optional<unsigned> codePage;
    } cases[] = {
        {"1252", 0, 1252},   {"874", 0, 874},   {"utf-8", 0, 65001},    {"UTF8", 0, 65001},
        {"65001", 0, 65001}, {"932", 0, 932},   {"system", 1252, 1252}, {"System", 936, 936},
        {"system", 0, {}},   {"1252 ", 0, {}},  {"+1252", 0, {}},       {"", 0, {}},
        {"437", 0, {}},      {"cp1252", 0, {}}, {"99999999999", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varnel::app::ParseCodePageOption(c.text, c.system), c.codePage) << '"' << c.text << '"';
}

// ---- Known answers --------------------------------------------------------

TEST(CodePageAnswers, ReferenceModelGivesThem) {
    for (const auto& answer : varnel::test::LoadCodePageAnswers())
        EXPECT_EQ(varnel::test::ReferenceEncryptLines(answer.keyBytes, {answer.bytes})[0], answer.cipher)
            << "code page " << answer.codePage;
}

TEST(CodePageAnswers, TheCodePageGivesTheBytesOfKeyAndText) {
    for (const auto& answer : Answers()) {
        const CodePage& codePage = PlatformCodePage(answer.codePage);
        std::string key, text;
        EXPECT_FALSE(codePage.Encode(Utf16(answer.key), key));
        EXPECT_FALSE(codePage.Encode(Utf16(answer.text), text));
        EXPECT_EQ(key, answer.keyBytes) << "code page " << answer.codePage;
        EXPECT_EQ(text, answer.bytes) << "code page " << answer.codePage;
        EXPECT_TRUE(codePage.IsText(answer.bytes)) << "code page " << answer.codePage;
        EXPECT_EQ(codePage.Number(), answer.codePage);
    }
}

TEST(CodePageAnswers, EncryptThroughTheWindowGivesThemAndDecryptGivesTheTextBack) {
    for (const auto& answer : Answers()) {
        SCOPED_TRACE("code page " + std::to_string(answer.codePage));
        const varnel::test::FakeCommandWindow encrypted =
            RunFlow(CommandKind::Encrypt, answer.codePage, Utf16(answer.key), Utf16(answer.text + "\r\n"));
        EXPECT_TRUE(encrypted.errors.empty());
        EXPECT_EQ(encrypted.replacedBy, answer.cipher + "\r\n");

        std::u16string cipher(answer.cipher.begin(), answer.cipher.end());
        const varnel::test::FakeCommandWindow decrypted =
            RunFlow(CommandKind::Decrypt, answer.codePage, Utf16(answer.key), cipher);
        EXPECT_TRUE(decrypted.questions.empty());
        EXPECT_EQ(decrypted.replacedBy, answer.bytes);
    }
}

// ---- A character outside the code page ------------------------------------

TEST(CodePageErrors, NameTheCodePageInUseTheCharacterAndTheLine) {
    const struct {
        unsigned codePage;
        std::u16string text;
        const char* message;
    } cases[] = {
        {874, u"ok\ncafé", "code page 874 (Thai) cannot represent (“é”, U+00E9)"},
        {874, u"ok\n\uFEFFx", "code page 874 (Thai) cannot represent (U+FEFF)"},
        {1250, u"ok\nก", "code page 1250 (Central European) cannot represent (“ก”, U+0E01)"},
        {1251, u"ok\nkč", "code page 1251 (Cyrillic) cannot represent (“č”, U+010D)"},
        {1252, u"ok\nก", "code page 1252 (Western) cannot represent (“ก”, U+0E01)"},
        {1253, u"ok\nд", "code page 1253 (Greek) cannot represent (“д”, U+0434)"},
        {1254, u"ok\nα", "code page 1254 (Turkish) cannot represent (“α”, U+03B1)"},
        {1255, u"ok\nش", "code page 1255 (Hebrew) cannot represent (“ش”, U+0634)"},
        {1256, u"ok\nא", "code page 1256 (Arabic) cannot represent (“א”, U+05D0)"},
        {1257, u"ok\nğ", "code page 1257 (Baltic) cannot represent (“ğ”, U+011F)"},
        {1258, u"ok\nế", "code page 1258 (Vietnamese) cannot represent (“ế”, U+1EBF)"},
        {65001, u"ok\nab\xDC00", "code page 65001 (UTF-8) cannot represent (U+DC00)"},
#ifdef _WIN32
        {932, u"ok\nก", "code page 932 (Japanese) cannot represent (“ก”, U+0E01)"},
        {936, u"ok\nก", "code page 936 (Simplified Chinese) cannot represent (“ก”, U+0E01)"},
        {949, u"ok\nก", "code page 949 (Korean) cannot represent (“ก”, U+0E01)"},
        {950, u"ok\nก", "code page 950 (Traditional Chinese) cannot represent (“ก”, U+0E01)"},
#endif
    };
    for (const auto& c : cases) {
        const varnel::test::FakeCommandWindow window = RunFlow(CommandKind::Encrypt, c.codePage, u"key", c.text);
        ASSERT_EQ(window.errors.size(), 1u) << c.codePage;
        EXPECT_EQ(window.errors[0].text, std::string("The text contains a character that ") + c.message + ".");
        EXPECT_EQ(window.errors[0].informative, "Line 2 could not be converted. The text was not changed.");
        EXPECT_FALSE(window.replacedBy);

        const varnel::test::FakeCommandWindow key = RunFlow(CommandKind::Encrypt, c.codePage, c.text, u"text");
        ASSERT_EQ(key.errors.size(), 1u) << c.codePage;
        const std::string codePage = std::string(c.message).substr(0, std::string(c.message).find(" cannot"));
        EXPECT_EQ(key.errors[0].text, "The key contains a character that " + codePage + " cannot represent.");
    }
}

// ---- Key lengths in bytes -------------------------------------------------

TEST(CodePageKeys, CountBytesInTheCodePage) {
    const struct {
        unsigned codePage;
        std::u16string fits;  // 56 bytes
        std::u16string over;  // 57 bytes
    } cases[] = {
        {874, std::u16string(56, u'ก'), std::u16string(57, u'ก')},
        {1252, std::u16string(56, u'é'), std::u16string(57, u'é')},
        {65001, std::u16string(28, u'é'), std::u16string(28, u'é') + u"a"},
        {65001, std::u16string(18, u'ก') + u"ab", std::u16string(19, u'ก')},
#ifdef _WIN32
        {932, std::u16string(28, u'あ'), std::u16string(28, u'あ') + u"a"},
        {949, std::u16string(28, u'한'), std::u16string(28, u'한') + u"a"},
#endif
    };
    const std::string tooLong = "Blowfish: Key must be between 1 and 56 bytes.";
    for (const auto& c : cases) {
        EXPECT_TRUE(RunFlow(CommandKind::Encrypt, c.codePage, c.fits, u"text").errors.empty()) << c.codePage;
        const varnel::test::FakeCommandWindow over = RunFlow(CommandKind::Encrypt, c.codePage, c.over, u"text");
        ASSERT_EQ(over.errors.size(), 1u) << c.codePage;
        EXPECT_EQ(over.errors[0].text, tooLong);
    }
}

// ---- The wrong-key check --------------------------------------------------

// Bytes that Encrypt may have been given, or not, in each code page: a
// decrypted line of them is asked about only when they cannot be.
TEST(CodePageWrongKeyCheck, JudgesDecryptedBytesWithTheCodePageInUse) {
    const struct {
        unsigned codePage;
        std::string bytes;
        bool text;
    } cases[] = {
        {874, "\xA1\xD2", true},         // กา
        {65001, "\xA1\xD2", false},      // no UTF-8
        {65001, "\xC3\xA9", true},       // é
        {65001, "\xE0\xB8", false},      // a character cut short
        {65001, "\xC0\xA9", false},      // an overlong form
        {65001, "\xED\xA0\x80", false},  // a surrogate
        {65001, "\xF0\x9F\x8C\x8D", true},
        {65001, "\xEF\xBB\xBFx", true},  // U+FEFF first: a character, not a byte order mark
#ifdef _WIN32
        {932, "\x82\xA0", true},  // あ
        {932, "a\x82", false},    // a lead byte with no second byte
#endif
    };
    const std::string key = "key";
    for (const auto& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage));
        EXPECT_EQ(PlatformCodePage(c.codePage).IsText(c.bytes), c.text);
        const std::string cipher = varnel::test::ReferenceEncryptLines(key, {c.bytes})[0];
        const varnel::test::FakeCommandWindow decrypted =
            RunFlow(CommandKind::Decrypt, c.codePage, u"key", std::u16string(cipher.begin(), cipher.end()));
        EXPECT_EQ(!decrypted.questions.empty(), !c.text);
    }
}

// A decrypted line is judged as one line of text: a line break or a byte
// that is no text anywhere in it, in lines long and short (a single-byte
// code page judges eight bytes together), makes it no line of text.
TEST(CodePageWrongKeyCheck, ALineBreakOrNoTextAnywhereInALineIsNoLineOfText) {
    const struct {
        unsigned codePage;
        char text;
    } pages[] = {{874, '\xA1'}, {1252, '\xE9'}, {65001, 'x'}};
    for (const auto& page : pages) {
        const CodePage& codePage = PlatformCodePage(page.codePage);
        // The bytes that are no text alone, as the platform converts them.
        std::string notText;
        for (int byte = 0; byte < 256; ++byte)
            if (!codePage.IsText(std::string(1, static_cast<char>(byte)))) notText += static_cast<char>(byte);
        for (std::size_t length = 1; length <= 20; ++length) {
            const std::string line(length, page.text);
            EXPECT_TRUE(codePage.IsLineText(line));
            for (std::size_t at = 0; at < length; ++at) {
                for (const char odd : "\r\n" + notText) {
                    std::string marred = line;
                    marred[at] = odd;
                    SCOPED_TRACE("code page " + std::to_string(page.codePage) + ", " + std::to_string(length) +
                                 " bytes, byte " + std::to_string(int(static_cast<unsigned char>(odd))) + " at " +
                                 std::to_string(at));
                    EXPECT_FALSE(codePage.IsLineText(marred));
                }
            }
        }
    }
}

// U+FEFF is a character like any other wherever it stands, first in a line
// included: no converter takes it for a byte order mark and skips it.
TEST(CodePageByteOrderMark, U_FEFFIsACharacterFirstInALineToo) {
    const CodePage& utf8 = PlatformCodePage(65001);
    const struct {
        std::string bytes;
        std::u32string characters;
    } cases[] = {
        {"\xEF\xBB\xBF", U"\uFEFF"},
        {"\xEF\xBB\xBFx", U"\uFEFFx"},
        {"x\xEF\xBB\xBF", U"x\uFEFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_TRUE(utf8.IsText(c.bytes));
        EXPECT_EQ(utf8.Characters(c.bytes), c.characters);
        std::string bytes;
        EXPECT_FALSE(utf8.Encode(Utf16(c.bytes), bytes));
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(CodePageCharacters, NameEachCharacterOrU_FFFD) {
    const struct {
        unsigned codePage;
        std::string bytes;
        std::u32string characters;
    } cases[] = {
        {874, "a\xA1", U"aก"},
        {1252, "a\xE9", U"aé"},
        {65001, "a\xC3\xA9\xF0\x9F\x8C\x8D", U"aé🌍"},
        {65001,
         "a\xFF"
         "b\xE0\xB8",
         U"a\uFFFDb\uFFFD\uFFFD"},
#ifdef _WIN32
        {932, "a\x82\xA0", U"aあ"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(PlatformCodePage(c.codePage).Characters(c.bytes), c.characters) << c.codePage;
}

// Where Encode says the first character that the code page lacks starts,
// the one search that every platform's code page shares: Windows would
// write a look-alike for several of these ("e" for "é", "A" for a
// full-width "A"), Qt a "?", and neither says where.
TEST(CodePageEncode, GivesWhereTheFirstCharacterItLacksStarts) {
    const struct {
        std::u16string text;
        std::optional<std::size_t> at;  // the index of the character's first UTF-16 unit
        const char* what;
    } cases[] = {
        {u"\u0E01\u0E02 \u201C\u20AC\u201D \u2026 \u0E59", std::nullopt, "Thai and punctuation"},
        {u"\u00E9", 0, "first character"},
        {u"?\u00E9", 1, "after a question mark"},
        {u"caf\u00E9", 3, "Latin letter with an accent"},
        {u"ok\r\nok\r\n\uFF21", 8, "full-width letter, CRLF breaks"},
        {u"a\nb\rc\r\nd\u4E2D", 8, "CJK character, mixed breaks"},
        {u"\u0E01\u0E02\n\u0E03\u0100", 4, "after Thai that converts"},
        {u"\r\r\u00E9\u00E8", 2, "lone CRs, the first of two"},
        {u"x\ny\u00E9\nz\U0001F600", 3, "the first of two"},
        {u"ab\U0001F600c", 2, "surrogate pair"},
        {u"\U0001F600", 0, "a whole pair"},
        {u"\r\n\r\nx\U0001F600", 5, "surrogate pair after empty lines"},
        {std::u16string(u"ab\xD800") + u"c", 2, "lone surrogate"},
        {u"\xD800", 0, "lone surrogate alone"},
        {u"\xDBFF", 0, "lone high surrogate alone"},
        {u"secret\xD83D", 6, "high surrogate at the end"},
        {u"ok\r\nfine\xD83D", 8, "high surrogate at the end of the last line"},
        {u"a\xD83D\nb", 1, "high surrogate before a line break"},
        {u"x\xDE00", 1, "low surrogate at the end"},
        {u"\xDE00\xD83D", 0, "a low surrogate before a high one: two halves, not a pair"},
    };
    const CodePage& codePage = varnel::test::PlatformCodePage874();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "held before";
        EXPECT_EQ(codePage.Encode(c.text, out), c.at);
        if (c.at)
            EXPECT_EQ(out, "");
        else
            EXPECT_EQ(out.size(), c.text.size());
    }
}

// Encode narrows a long text down by halves. The character must be found
// wherever the cuts fall, a surrogate pair across one included, on one long
// line or among many lines; and the first of two.
TEST(CodePageEncode, FindsTheCharacterInALongText) {
    const CodePage& codePage = varnel::test::PlatformCodePage874();
    const std::u16string line = u"\u0E01\u0E02 line of Thai and Latin\r\n";
    std::u16string manyLines;
    while (manyLines.size() < (std::size_t{1} << 18)) manyLines += line;
    const std::u16string oneLine(manyLines.size(), u'x');
    const std::size_t n = oneLine.size();

    const struct {
        const char* what;
        std::u16string character;
    } characters[] = {
        {"a letter", u"\u00E9"},
        {"a surrogate pair", u"\U0001F600"},
        {"a lone high surrogate", u"\xD83D"},
        {"a lone low surrogate", u"\xDE00"},
    };
    // Near the ends, and around the places where the first cuts fall.
    std::vector<std::size_t> places = {0, 1, line.size(), n - 1, n};
    for (const std::size_t centre : {n / 4, n / 2, n / 2 + 1, 3 * n / 4})
        for (std::size_t at = centre - 2; at <= centre + 2; ++at) places.push_back(at);

    const std::u16string* const texts[] = {&oneLine, &manyLines};
    for (const std::u16string* text : texts)
        for (const auto& c : characters)
            for (const std::size_t at : places) {
                SCOPED_TRACE(testing::Message()
                             << (text == &oneLine ? "one line, " : "many lines, ") << c.what << " at " << at);
                std::u16string marked = *text;
                marked.insert(at, c.character);
                marked += u"\u00E8";
                std::string out;
                ASSERT_EQ(codePage.Encode(marked, out), at);
                ASSERT_EQ(out, "");
            }

    std::string out;
    EXPECT_FALSE(codePage.Encode(manyLines, out));
    EXPECT_EQ(out.size(), manyLines.size());
}

// Where an error says a character stands: lines split as the commands split them.
TEST(LineNumberAt, CountsTheBreaksBeforeThePlace) {
    const struct {
        std::u16string text;
        std::size_t at;
        std::size_t line;
        const char* what;
    } cases[] = {
        {u"abc", 0, 1, "start"},    {u"a\nb", 2, 2, "after LF"},       {u"a\r\nb", 3, 2, "CRLF is one break"},
        {u"a\rb", 2, 2, "lone CR"}, {u"\n\n\nx", 3, 4, "empty lines"}, {u"a\r\r\nb", 4, 3, "CR CR LF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varnel::app::LineNumberAt(std::u16string_view(c.text), c.at), c.line) << c.what;
}

}  // namespace
