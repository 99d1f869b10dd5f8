// The Encrypt and Decrypt commands without a window: the chain through the
// lines, line breaks, errors that name the line or the key, the wrong-key
// check, and that no key schedule stays loaded.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "commands/texts.h"
#include "support/known_answer.h"
#include "support/lenient_decrypt.h"
#include "support/platform_codepage.h"
#include "support/reference_chain.h"

namespace {

// Thai text in this file's cases is written as raw bytes of this code page, so \xA1 stands for
// U+0E01. A test moved to another code page would need other bytes.
const varnel::app::CodePage& CodePage() { return varnel::test::PlatformCodePage874(); }

using varnel::TBlowfish;
using varnel::app::CommandError;
using varnel::app::CommandKind;
using varnel::app::RunCommand;
using varnel::test::ReferenceChain;

// Each test, and each pass of a loop over keys or texts, builds its own, so a KeySet or IVSet
// check sees only what the commands just run have left.
struct Cipher {
    TBlowfish blowfish;
    Cipher() {
        blowfish.SetCipherMode(varnel::TCipherMode::CBC);
        blowfish.SetStringMode(varnel::TStringMode::smEncode);
    }
};

constexpr std::string_view kKey = "Plum key 42";

// ---- Known answer ------------------------------------------------------

TEST(KnownAnswer, ReferenceModelGivesTheFixture) {
    // This checks the reference model itself against the stored ciphertext. The tests below that
    // compare with the reference chain rest on it, so look here first when several of them fail
    // together.
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    std::vector<std::string> lines;
    for (const auto& line : fixture.lines) lines.push_back(line.bytes);
    // The lines go in together, in order, because one chain runs through them: encrypted one by
    // one, the second line would start again from the IV and give other ciphertext.
    const auto cipher = varnel::test::ReferenceEncryptLines(fixture.keyBytes, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(cipher[i], fixture.lines[i].cipher) << "line " << i + 1;
}

TEST(KnownAnswer, EncryptGivesTheFixtureAndDecryptGivesItBack) {
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    Cipher cipher;
    const auto encrypted =
        RunCommand(cipher.blowfish, CommandKind::Encrypt, fixture.keyBytes, fixture.JoinedBytes(), CodePage());
    EXPECT_EQ(encrypted.text, fixture.JoinedCipher());
    // Lines count from 1, so 0 means that no line is in doubt.
    EXPECT_EQ(encrypted.suspectLine, 0u);

    // The command's own output goes back in, on the same cipher object, so this also shows that a
    // second command can follow the first without any reset between them.
    const auto decrypted =
        RunCommand(cipher.blowfish, CommandKind::Decrypt, fixture.keyBytes, encrypted.text, CodePage());
    EXPECT_EQ(decrypted.text, fixture.JoinedBytes());
    EXPECT_EQ(decrypted.suspectLine, 0u);
    EXPECT_FALSE(cipher.blowfish.KeySet());
}

// ---- Line breaks ---------------------------------------------------------

// Splits at "\n", "\r\n" and "\r" and replaces every non-empty line through
// the reference chain, breaks as they were.
std::string ReferenceEncryptText(std::string_view key, std::string_view text) {
    // One chain serves the whole text, so the state left by a line carries over the break into the
    // next non-empty line.
    ReferenceChain chain(key, varnel::app::kIVText);
    std::string out, line;
    // The loop goes one step past the last character, so that a last line without a break is still
    // written. At that step the end test comes first and keeps text[i] from being read out of
    // range.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool atBreak = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (!atBreak) {
            line += text[i];
            continue;
        }
        // Skipping empty lines also makes CRLF work without a case of its own. For "a\r\nb", the
        // CR writes the cipher of "a" and itself, the LF finds an empty line and writes only
        // itself, and the end writes the cipher of "b".
        if (!line.empty()) out += chain.EncryptLine(line);
        line.clear();
        if (i < text.size()) out += text[i];
    }
    return out;
}

// GoogleTest puts the instantiation's prefix before the name, giving the suite Texts/LineBreaks,
// so the plain TEST(LineBreaks, ...) below does not clash with this fixture class.
class LineBreaks : public ::testing::TestWithParam<std::string_view> {};

// Encryption is compared with the reference and not just reversed: a chain wrongly moved by empty
// lines in both directions would still round-trip.
TEST_P(LineBreaks, AreKeptAndEmptyLinesDoNotMoveTheChain) {
    const std::string_view text = GetParam();
    Cipher cipher;
    const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, text, CodePage());
    EXPECT_EQ(encrypted.text, ReferenceEncryptText(kKey, text));
    const auto decrypted = RunCommand(cipher.blowfish, CommandKind::Decrypt, kKey, encrypted.text, CodePage());
    EXPECT_EQ(decrypted.text, text);
    EXPECT_EQ(decrypted.suspectLine, 0u);
}

// The last text has lines of 8, 7 and 9 bytes, around the 8-byte block. With one to eight bytes of
// padding they take two, one and two blocks. "\r\r" and "\n\r" are two breaks each, unlike "\r\n".
INSTANTIATE_TEST_SUITE_P(Texts, LineBreaks,
                         ::testing::Values("", "one line", "a\nb", "a\r\nb", "a\rb", "a\n\nb", "a\r\n\r\nb\r\n", "\n",
                                           "\r\n\r\n", "trailing\n", "\nleading", "mixed\r\nbreaks\rhere\n\n",
                                           "cr then lf\r\rnot a pair\n\r", "12345678\n1234567\n123456789"));

TEST(LineBreaks, AnEmptyLineLeavesTheOtherLinesAsWithoutIt) {
    Cipher cipher;
    const auto without = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, "first\nsecond", CodePage());
    const auto with = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, "first\n\n\nsecond", CodePage());
    // The ciphertext letters contain no line feed, so the first one found is the break itself. The
    // second substr starts with that break, which together with the two added gives the three
    // expected.
    const std::size_t split = without.text.find('\n');
    EXPECT_EQ(with.text, without.text.substr(0, split) + "\n\n" + without.text.substr(split));
}

// ---- Errors --------------------------------------------------------------

struct ErrorCase {
    // Becomes part of the GoogleTest test name, so it must be unique among the cases and made of
    // letters, digits and underscores.
    const char* name;
    CommandKind kind;
    std::string key;
    std::string text;
    std::size_t line;  // CommandError::kKey for the key
    const char* message;
    // Zero here and in codePoint is what an error that points at no single character must report.
    std::size_t character = 0;  // 1-based place of a character outside the alphabet
    char32_t codePoint = 0;
};

// Two ciphertext lines of the fixture's key, valid in this order.
std::string FixtureCipherLine(std::size_t index) { return varnel::test::LoadWindowKnownAnswer().lines[index].cipher; }
std::string FixtureKey() { return varnel::test::LoadWindowKnownAnswer().keyBytes; }

// GoogleTest calls this while it registers the tests, before any of them runs, so the fixture is
// read at that time too.
std::vector<ErrorCase> ErrorCases() {
    namespace m = varnel::messages;
    const std::string good = FixtureCipherLine(0) + "\n" + FixtureCipherLine(1);
    return {
        {"EmptyKey", CommandKind::Encrypt, "", "text", CommandError::kKey, m::kKeyLength},
        {"EmptyKeyEmptyText", CommandKind::Decrypt, "", "", CommandError::kKey, m::kKeyLength},
        {"KeyOf57Bytes", CommandKind::Encrypt, std::string(57, 'k'), "text", CommandError::kKey, m::kKeyLength},
        {"KeyOf57BytesDecrypt", CommandKind::Decrypt, std::string(57, '\xA1'), good, CommandError::kKey, m::kKeyLength},
        {"TrailingBlank", CommandKind::Decrypt, FixtureKey(), good + " ", 2, m::kInvalidCharacter,
         FixtureCipherLine(1).size() + 1, U' '},
        {"BlankInThirdLine", CommandKind::Decrypt, FixtureKey(), good + "\n\nab cd", 4, m::kInvalidCharacter, 3, U' '},
        {"LeadingTab", CommandKind::Decrypt, FixtureKey(), "\tabcdefghijk", 1, m::kInvalidCharacter, 1, U'\t'},
        {"ThaiLetter", CommandKind::Decrypt, FixtureKey(), good + "\nabcd\xA1xyz", 3, m::kInvalidCharacter, 5,
         U'\u0E01'},
        {"NoBreakSpace", CommandKind::Decrypt, FixtureKey(), "abcdefghijk\xA0", 1, m::kInvalidCharacter, 12, U'\u00A0'},
        {"TooShort", CommandKind::Decrypt, FixtureKey(), "abc", 1, m::kTooShort},
        {"TooShortAfterCrLf", CommandKind::Decrypt, FixtureKey(), good + "\r\n\r\n" + "ABCDEFGHIJ", 4, m::kTooShort},
        {"PartialBlock", CommandKind::Decrypt, FixtureKey(), good + "\r" + "ABCDEFGHIJKL", 3, m::kPartialBlock},
    };
}

// GoogleTest finds this by argument lookup; without it, a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Only CommandError is caught: any other exception leaves the test body and GoogleTest reports it
// as a failure. The key and IV are looked at after the catch, on the object that the failed
// command used.
TEST_P(Errors, NameTheKeyOrLineAndLeaveNoKeyLoaded) {
    const ErrorCase& c = GetParam();
    Cipher cipher;
    try {
        RunCommand(cipher.blowfish, c.kind, c.key, c.text, CodePage());
        ADD_FAILURE() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(error.inKey(), c.line == CommandError::kKey);
        EXPECT_EQ(error.character(), c.character);
        // Compared as plain integers, so that a mismatch is printed as two numbers.
        EXPECT_EQ(static_cast<std::uint32_t>(error.codePoint()), static_cast<std::uint32_t>(c.codePoint));
    }
    EXPECT_FALSE(cipher.blowfish.KeySet());
    EXPECT_FALSE(cipher.blowfish.IVSet());
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What the window's informative line says, so that a person can find the
// character: invisible ones in words or by their code, the others by
// themselves and their code; and how many bytes a key of the wrong length has
// in the code page in use.
TEST(DescribeFailure, NamesTheLineAndTheCharacter) {
    // The "m" must not turn up in any result: the description is made from the error's other
    // fields. A key error without a length and one with a length of 0 read differently, so 0 bytes
    // cannot stand for "length not known". The code page shows only in the messages about key
    // length.
    const struct {
        CommandError error;
        unsigned codePage;
        const char* described;
    } cases[] = {
        {CommandError("m", CommandError::kKey), 874, "The key could not be used. The text was not changed."},
        {CommandError::WrongKeyLength("m", 0), 874,
         "The key has 0 bytes in code page 874 (Thai). The text was not changed."},
        {CommandError::WrongKeyLength("m", 60), 65001,
         "The key has 60 bytes in code page 65001 (UTF-8). The text was not changed."},
        {CommandError("m", 3), 874, "Line 3 could not be converted. The text was not changed."},
        {CommandError("m", 3, 44, U' '), 874,
         "Line 3, character 44 (a blank), is not a ciphertext character. The text was not changed."},
        {CommandError("m", 1, 1, U'\t'), 874,
         "Line 1, character 1 (a tab), is not a ciphertext character. The text was not changed."},
        {CommandError("m", 7, 12, U'\u00A0'), 874,
         "Line 7, character 12 (a no-break space), is not a ciphertext character. The text was not changed."},
        {CommandError("m", 2, 5, U'.'), 874,
         "Line 2, character 5 (\u201C.\u201D, U+002E), is not a ciphertext character. The text was not changed."},
        {CommandError("m", 2, 5, U'\u0E01'), 874,
         "Line 2, character 5 (\u201C\u0E01\u201D, U+0E01), is not a ciphertext character. The text was not "
         "changed."},
        {CommandError("m", 2, 5, U'\U0001F600'), 874,
         "Line 2, character 5 (\u201C\U0001F600\u201D, U+1F600), is not a ciphertext character. The text was not "
         "changed."},
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::app::DescribeFailure(c.error, c.codePage), c.described);
}

// A character that shows nothing by itself, or nothing that a person could
// tell apart, is named by its code alone.
TEST(NameCharacter, ShowsOnlyPrintableCharacters) {
    const struct {
        char32_t character;
        const char* name;
    } cases[] = {
        {U'.', "\u201C.\u201D, U+002E"},
        {U'\u00E9', "\u201C\u00E9\u201D, U+00E9"},
        {U'\u201C', "\u201C\u201C\u201D, U+201C"},
        {U'\x01', "U+0001"},
        {U'\x7F', "U+007F"},
        {U'\u0085', "U+0085"},
        {U'\u00AD', "U+00AD"},                      // soft hyphen
        {U'\u0301', "U+0301"},                      // a combining accent
        {U'\u0E31', "U+0E31"},                      // a Thai vowel above a letter
        {U'\u0E48', "U+0E48"},                      // a Thai tone mark
        {U'\u200B', "U+200B"},                      // zero width space
        {U'\u2003', "U+2003"},                      // em space
        {U'\u202E', "U+202E"},                      // right-to-left override
        {U'\uFEFF', "U+FEFF"},                      // byte order mark
        {U'\uF8C1', "U+F8C1"},                      // private use
        {U'\uFFFD', "U+FFFD"},                      // a byte that was no character
        {static_cast<char32_t>(0xD83D), "U+D83D"},  // half of a pair
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::app::NameCharacter(c.character), c.name) << c.name;
}

TEST(CheckKey, AcceptsOneTo56Bytes) {
    for (const std::size_t length : {1u, 2u, 55u, 56u})
        EXPECT_NO_THROW(varnel::app::CheckKey(std::string(length, 'k')));
    // 57 is the first length past the limit. 300 would shrink to 44 and pass if the length were
    // ever cut down to one byte.
    for (const std::size_t length : {0u, 57u, 300u}) {
        try {
            varnel::app::CheckKey(std::string(length, 'k'));
            ADD_FAILURE() << length << " bytes accepted";
        } catch (const CommandError& error) {
            EXPECT_TRUE(error.inKey());
            // The length travels with the error, 0 included, which is what lets DescribeFailure
            // say how many bytes the key has.
            EXPECT_EQ(error.keyBytes(), length);
            EXPECT_STREQ(error.what(), varnel::messages::kKeyLength);
        }
    }
}

// The shortest and the longest key that CheckKey accepts, the long one made of bytes above 0x7F.
// Comparing with the reference shows that the whole key is used, which a round trip alone would
// not.
TEST(Keys, Of1And56BytesRoundTrip) {
    for (const std::string& key : {std::string("k"), std::string(56, '\xA1')}) {
        Cipher cipher;
        const std::string text = "\xCA\xC7\xD1\xCA\xB4\xD5\nLatin";
        const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, key, text, CodePage());
        EXPECT_EQ(encrypted.text, ReferenceEncryptText(key, text));
        EXPECT_EQ(RunCommand(cipher.blowfish, CommandKind::Decrypt, key, encrypted.text, CodePage()).text, text);
    }
}

// ---- The wrong-key check -------------------------------------------------

// A ciphertext text whose lines are given as raw blocks (padding included,
// well-formed or not), encrypted with kKey in one chain.
std::string CipherOfBlocks(const std::vector<std::string>& blockLines) {
    // EncryptBlocks is used instead of EncryptLine so that the case decides the padding bytes
    // itself. Each non-empty entry must therefore be a multiple of 8 bytes long.
    ReferenceChain chain(kKey, varnel::app::kIVText);
    std::string text;
    for (std::size_t i = 0; i < blockLines.size(); ++i) {
        if (i > 0) text += '\n';
        // An empty entry gives an empty line and leaves the chain where it was, as the commands
        // do.
        if (!blockLines[i].empty()) text += varnel::test::Radix64(chain.EncryptBlocks(blockLines[i]));
    }
    return text;
}

struct SuspectCase {
    const char* name;
    std::vector<std::string> blocks;  // per line, whole blocks
    // Counts lines of the ciphertext from 1, with 0 for none. Breaks that appear inside a
    // decrypted line do not count.
    std::size_t suspectLine;
    std::string lenient;  // what Decrypt gives
};

// The last byte of a line says how many bytes to drop. "abcde\3\3\2" ends in 2, so two bytes go
// and "abcde\3" is left, suspect because the two dropped bytes differ. A last byte outside 1 to 8,
// such as 0 or 9, drops just itself. Control characters alone raise no doubt. The s suffix keeps
// the final NUL, which a plain literal would lose, leaving seven bytes and no whole block.
std::vector<SuspectCase> SuspectCases() {
    using namespace std::string_literals;
    return {
        {"PlainText", {"Hello\3\3\3", "\xCA\xC7\xD1\xCA\xB4\xD5\2\2"}, 0, "Hello\n\xCA\xC7\xD1\xCA\xB4\xD5"},
        {"TabAndNoBreakSpace", {"a\tb\xA0\xE0\3\3\3"}, 0, "a\tb\xA0\xE0"},
        {"ControlCharacter", {"fine\4\4\4\4", "ok\x01\5\5\5\5\5"}, 0, "fine\nok\x01"},
        {"LineFeedInside", {"ok\6\6\6\6\6\6", "a\nb\5\5\5\5\5"}, 2, "ok\na\nb"},
        {"CarriageReturnInside", {"a\rb\5\5\5\5\5"}, 1, "a\rb"},
        {"PaddingBytesDiffer", {"ok\6\6\6\6\6\6", "abcde\3\3\2"}, 2, "ok\nabcde\3"},
        {"PaddingZero", {"abcdefg\0"s}, 1, "abcdefg"},
        {"PaddingNine", {"ok\6\6\6\6\6\6", "abcdefg\x09"}, 2, "ok\nabcdefg"},
        {"FirstSuspectNamed", {"ok\x02\5\5\5\5\5", "abcdefg\x09", "abcdefg\0"s}, 2, "ok\x02\nabcdefg\nabcdefg"},
    };
}

void PrintTo(const SuspectCase& c, std::ostream* out) { *out << c.name; }

class Suspect : public ::testing::TestWithParam<SuspectCase> {};

// A suspect line is no error: the command returns normally, with the complete text beside the line
// number, and still unloads the key.
TEST_P(Suspect, NamesTheFirstLineWithBadPaddingOrALineBreakInside) {
    const SuspectCase& c = GetParam();
    Cipher cipher;
    const auto outcome = RunCommand(cipher.blowfish, CommandKind::Decrypt, kKey, CipherOfBlocks(c.blocks), CodePage());
    EXPECT_EQ(outcome.suspectLine, c.suspectLine);
    EXPECT_EQ(outcome.text, c.lenient);
    EXPECT_FALSE(cipher.blowfish.KeySet());
}

INSTANTIATE_TEST_SUITE_P(Cases, Suspect, ::testing::ValuesIn(SuspectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever Encrypt takes comes back without a question: control characters,
// NUL, DEL, and the C1 and private-use characters that the code page maps,
// alone, in a line and together with every other byte that is text.
TEST(Suspect, NoLineThatEncryptTookIsQuestioned) {
    using namespace std::string_literals;
    // The NUL is added as a single char because a plain literal is read only up to its first NUL.
    const std::string named = "\x0C\x07\x1B\x0B\x7F"s + '\0' + "\x81\x88\xDB\xFC";
    std::vector<std::string> texts;
    std::string everyTextByte;
    for (const char c : named) {
        // A precondition of the test: a byte that is no text in this code page could not have come
        // from Encrypt, and a question about it would be right.
        EXPECT_TRUE(CodePage().IsText(std::string(1, c))) << "byte " << int(static_cast<unsigned char>(c));
        texts.push_back(std::string(1, c));
        texts.push_back("before " + std::string(1, c) + " after");
    }
    // Which bytes are text is asked of the platform's own conversion and not listed here, so the
    // set follows the platform. CR and LF stay out because they would split the line.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        if (byte != '\r' && byte != '\n' && CodePage().IsText(one)) everyTextByte += one;
    }
    texts.push_back(everyTextByte);
    // The ending "\r\n\r" puts an empty line between the two long ones, so the check also runs
    // across mixed breaks.
    texts.push_back(named + "\n" + everyTextByte + "\r\n\r" + named);

    for (const std::string& text : texts) {
        Cipher cipher;
        const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, text, CodePage());
        const auto decrypted = RunCommand(cipher.blowfish, CommandKind::Decrypt, kKey, encrypted.text, CodePage());
        EXPECT_EQ(decrypted.suspectLine, 0u) << testing::PrintToString(text);
        EXPECT_EQ(decrypted.text, text);
    }
}

// The ciphertext is well formed, so a wrong key gives no error, only a doubtful line and garbled
// text. By chance a wrong key can leave a line with valid padding, about once in 256 lines for a
// last byte of 1 alone. The result is fixed for this key and fixture, but a change to either could
// alter it.
TEST(Suspect, AWrongKeyGivesTheLenientResultOfDecryptString) {
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    Cipher cipher;
    const auto outcome =
        RunCommand(cipher.blowfish, CommandKind::Decrypt, "wrong key", fixture.JoinedCipher(), CodePage());
    EXPECT_NE(outcome.suspectLine, 0u);

    EXPECT_EQ(outcome.text, varnel::test::LenientDecrypt(fixture, "wrong key"));
}

}  // namespace
