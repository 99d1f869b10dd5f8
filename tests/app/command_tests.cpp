// The Encrypt and Decrypt commands without a window: the chain through the
// lines, line breaks, errors that name the line or the key, the wrong-key
// check, and that no key schedule stays loaded.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "blowfish.h"
#include "commands.h"
#include "known_answer.h"
#include "reference_chain.h"

namespace {

using varnel::TBlowfish;
using varnel::app::CommandError;
using varnel::app::CommandKind;
using varnel::app::RunCommand;
using varnel::test::ReferenceChain;

// Starts each test with a component of its own in CBC, whose ciphertext is radix-64 text. That
// alphabet has no line break, so encrypted lines can be joined by breaks and split again. No key
// or IV is set here: RunCommand takes the key as an argument and must not leave it loaded.
struct Cipher {
    TBlowfish blowfish;
    Cipher() {
        blowfish.SetCipherMode(varnel::TCipherMode::CBC);
        blowfish.SetStringMode(varnel::TStringMode::smEncode);
    }
};

// Shared by the line-break tests and CipherOfBlocks. The Suspect cases decrypt with it too, so
// both sides must keep the same key.
constexpr std::string_view kKey = "Plum key 42";

// ---- Known answer ------------------------------------------------------

TEST(KnownAnswer, ReferenceModelGivesTheFixture) {
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    std::vector<std::string> lines;
    for (const auto& line : fixture.lines) lines.push_back(line.bytes);
    // Holds the reference model against the fixture without RunCommand, so a failure here lies in
    // the model or the fixture, not in the commands.
    const auto cipher = varnel::test::ReferenceEncryptLines(fixture.keyBytes, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(cipher[i], fixture.lines[i].cipher) << "line " << i + 1;
}

TEST(KnownAnswer, EncryptGivesTheFixtureAndDecryptGivesItBack) {
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    Cipher cipher;
    const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, fixture.keyBytes, fixture.JoinedBytes());
    EXPECT_EQ(encrypted.text, fixture.JoinedCipher());
    // Lines count from 1, so 0 means that no line is suspect.
    EXPECT_EQ(encrypted.suspectLine, 0u);

    // The same component is used again with no setup in between, so RunCommand has to restart the
    // chain from the IV. Going on from the register that encryption left would garble the first
    // block.
    const auto decrypted = RunCommand(cipher.blowfish, CommandKind::Decrypt, fixture.keyBytes, encrypted.text);
    EXPECT_EQ(decrypted.text, fixture.JoinedBytes());
    EXPECT_EQ(decrypted.suspectLine, 0u);
    EXPECT_FALSE(cipher.blowfish.KeySet());
}

// ---- Line breaks ---------------------------------------------------------

// Splits at "\n", "\r\n" and "\r" and replaces every non-empty line through
// the reference chain, breaks as they were.
std::string ReferenceEncryptText(std::string_view key, std::string_view text) {
    ReferenceChain chain(key, varnel::app::kIVText);
    std::string out, line;
    // Runs one step past the end so that a last line without a break is encrypted too; the size
    // test comes first and keeps text[i] in range. For "a\r\nb", index 1 encrypts "a" and copies
    // "\r", index 2 finds an empty line and copies "\n", and index 4 encrypts "b". A "\r\n" pair
    // therefore needs no case of its own.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool atBreak = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (!atBreak) {
            line += text[i];
            continue;
        }
        // An empty line must not reach the chain: padding would turn it into a whole block and
        // change the ciphertext of each later line.
        if (!line.empty()) out += chain.EncryptLine(line);
        line.clear();
        if (i < text.size()) out += text[i];
    }
    return out;
}

class LineBreaks : public ::testing::TestWithParam<std::string_view> {};

TEST_P(LineBreaks, AreKeptAndEmptyLinesDoNotMoveTheChain) {
    const std::string_view text = GetParam();
    Cipher cipher;
    const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, text);
    EXPECT_EQ(encrypted.text, ReferenceEncryptText(kKey, text));
    const auto decrypted = RunCommand(cipher.blowfish, CommandKind::Decrypt, kKey, encrypted.text);
    EXPECT_EQ(decrypted.text, text);
    EXPECT_EQ(decrypted.suspectLine, 0u);
}

// The last text has lines of 8, 7 and 9 bytes, which pad to 16, 8 and 16: a full line gains a
// whole block.
INSTANTIATE_TEST_SUITE_P(Texts, LineBreaks,
                         ::testing::Values("", "one line", "a\nb", "a\r\nb", "a\rb", "a\n\nb", "a\r\n\r\nb\r\n",
                                           "\n", "\r\n\r\n", "trailing\n", "\nleading", "mixed\r\nbreaks\rhere\n\n",
                                           "cr then lf\r\rnot a pair\n\r", "12345678\n1234567\n123456789"));

TEST(LineBreaks, AnEmptyLineLeavesTheOtherLinesAsWithoutIt) {
    Cipher cipher;
    const auto without = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, "first\nsecond");
    const auto with = RunCommand(cipher.blowfish, CommandKind::Encrypt, kKey, "first\n\n\nsecond");
    const std::size_t split = without.text.find('\n');
    // The second substr still begins with the original break, so inserting two more gives the
    // three breaks of the input. The ciphertext of "second" must be the same in both.
    EXPECT_EQ(with.text, without.text.substr(0, split) + "\n\n" + without.text.substr(split));
}

// ---- Errors --------------------------------------------------------------

struct ErrorCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    CommandKind kind;
    std::string key;
    std::string text;
    std::size_t line;  // CommandError::kKey for the key
    const char* message;
};

// Two ciphertext lines of the fixture's key, valid in this order.
std::string FixtureCipherLine(std::size_t index) { return varnel::test::LoadWindowKnownAnswer().lines[index].cipher; }
std::string FixtureKey() { return varnel::test::LoadWindowKnownAnswer().keyBytes; }

std::vector<ErrorCase> ErrorCases() {
    namespace m = varnel::messages;
    const std::string good = FixtureCipherLine(0) + "\n" + FixtureCipherLine(1);
    // One 8-byte block takes 11 characters. "abc" decodes to 2 bytes and "ABCDEFGHIJ" to 7, both
    // less than a block; "ABCDEFGHIJKL" gives 9, a block and one byte over. An empty key is
    // refused even when there is no text to convert.
    return {
        {"EmptyKey", CommandKind::Encrypt, "", "text", CommandError::kKey, m::kKeyLength},
        {"EmptyKeyEmptyText", CommandKind::Decrypt, "", "", CommandError::kKey, m::kKeyLength},
        {"KeyOf57Bytes", CommandKind::Encrypt, std::string(57, 'k'), "text", CommandError::kKey, m::kKeyLength},
        {"KeyOf57BytesDecrypt", CommandKind::Decrypt, std::string(57, '\xA1'), good, CommandError::kKey,
         m::kKeyLength},
        {"TrailingBlank", CommandKind::Decrypt, FixtureKey(), good + " ", 2, m::kInvalidCharacter},
        {"BlankInThirdLine", CommandKind::Decrypt, FixtureKey(), good + "\n\nab cd", 4, m::kInvalidCharacter},
        {"TooShort", CommandKind::Decrypt, FixtureKey(), "abc", 1, m::kTooShort},
        {"TooShortAfterCrLf", CommandKind::Decrypt, FixtureKey(), good + "\r\n\r\n" + "ABCDEFGHIJ", 4, m::kTooShort},
        {"PartialBlock", CommandKind::Decrypt, FixtureKey(), good + "\r" + "ABCDEFGHIJKL", 3, m::kPartialBlock},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, NameTheKeyOrLineAndLeaveNoKeyLoaded) {
    const ErrorCase& c = GetParam();
    Cipher cipher;
    try {
        RunCommand(cipher.blowfish, c.kind, c.key, c.text);
        // Records the failure without leaving the test, so the checks after the try block still
        // run.
        ADD_FAILURE() << "no error";
    } catch (const CommandError& error) {
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(error.inKey(), c.line == CommandError::kKey);
    }
    EXPECT_FALSE(cipher.blowfish.KeySet());
    EXPECT_FALSE(cipher.blowfish.IVSet());
}

// ErrorCases runs while tests are being registered, before the first one starts, so the fixture
// must be loadable by then.
INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckKey, AcceptsOneTo56Bytes) {
    for (const std::size_t length : {1u, 2u, 55u, 56u}) EXPECT_NO_THROW(varnel::app::CheckKey(std::string(length, 'k')));
    // 57 is the first length too long; 300 would look like a valid 44 if the length were cut to
    // one byte.
    for (const std::size_t length : {0u, 57u, 300u}) {
        try {
            varnel::app::CheckKey(std::string(length, 'k'));
            ADD_FAILURE() << length << " bytes accepted";
        } catch (const CommandError& error) {
            EXPECT_TRUE(error.inKey());
            EXPECT_STREQ(error.what(), varnel::messages::kKeyLength);
        }
    }
}

TEST(Keys, Of1And56BytesRoundTrip) {
    for (const std::string& key : {std::string("k"), std::string(56, '\xA1')}) {
        Cipher cipher;
        const std::string text = "\xCA\xC7\xD1\xCA\xB4\xD5\nLatin";
        const auto encrypted = RunCommand(cipher.blowfish, CommandKind::Encrypt, key, text);
        EXPECT_EQ(encrypted.text, ReferenceEncryptText(key, text));
        EXPECT_EQ(RunCommand(cipher.blowfish, CommandKind::Decrypt, key, encrypted.text).text, text);
    }
}

// ---- The wrong-key check -------------------------------------------------

// A ciphertext text whose lines are given as raw blocks (padding included,
// well-formed or not), encrypted with kKey in one chain.
std::string CipherOfBlocks(const std::vector<std::string>& blockLines) {
    // EncryptBlocks adds no padding, which lets malformed padding through to Decrypt. Each
    // non-empty entry must therefore be a multiple of 8 bytes long.
    ReferenceChain chain(kKey, varnel::app::kIVText);
    std::string text;
    for (std::size_t i = 0; i < blockLines.size(); ++i) {
        if (i > 0) text += '\n';
        if (!blockLines[i].empty()) text += varnel::test::Radix64(chain.EncryptBlocks(blockLines[i]));
    }
    return text;
}

struct SuspectCase {
    const char* name;
    std::vector<std::string> blocks;  // per line, whole blocks
    std::size_t suspectLine;
    std::string lenient;  // what Decrypt gives
};

std::vector<SuspectCase> SuspectCases() {
    using namespace std::string_literals;
    // The lenient result drops as many bytes as the last one says: "abcde\3\3\2" loses two and
    // keeps a "\3". A last byte of 0 or 9 is no valid count, and just that byte goes. The s suffix
    // keeps the zero byte, which would otherwise end the string at 7 bytes.
    return {
        {"PlainText", {"Hello\3\3\3", "\xCA\xC7\xD1\xCA\xB4\xD5\2\2"}, 0, "Hello\n\xCA\xC7\xD1\xCA\xB4\xD5"},
        {"TabAndNoBreakSpace", {"a\tb\xA0\xE0\3\3\3"}, 0, "a\tb\xA0\xE0"},
        {"ControlCharacter", {"fine\4\4\4\4", "bad\x01\4\4\4\4"}, 2, "fine\nbad\x01"},
        {"Delete", {"del\x7F\4\4\4\4"}, 1, "del\x7F"},
        {"UnassignedByte", {"ok\6\6\6\6\6\6", "", "\xDB\7\7\7\7\7\7\7"}, 3, "ok\n\n\xDB"},
        {"C1Byte", {"\x81\7\7\7\7\7\7\7"}, 1, "\x81"},
        {"PaddingBytesDiffer", {"ok\6\6\6\6\6\6", "abcde\3\3\2"}, 2, "ok\nabcde\3"},
        {"PaddingZero", {"abcdefg\0"s}, 1, "abcdefg"},
        {"PaddingNine", {"ok\6\6\6\6\6\6", "abcdefg\x09"}, 2, "ok\nabcdefg"},
        {"FirstSuspectNamed", {"bad\x02\4\4\4\4", "abcdefg\x09"}, 1, "bad\x02\nabcdefg"},
    };
}

void PrintTo(const SuspectCase& c, std::ostream* out) { *out << c.name; }

class Suspect : public ::testing::TestWithParam<SuspectCase> {};

TEST_P(Suspect, NamesTheFirstLineThatIsNotTextWithWellFormedPadding) {
    const SuspectCase& c = GetParam();
    Cipher cipher;
    const auto outcome = RunCommand(cipher.blowfish, CommandKind::Decrypt, kKey, CipherOfBlocks(c.blocks));
    EXPECT_EQ(outcome.suspectLine, c.suspectLine);
    // A suspect line is reported, not thrown: the text is complete, including the lines after it.
    EXPECT_EQ(outcome.text, c.lenient);
    EXPECT_FALSE(cipher.blowfish.KeySet());
}

INSTANTIATE_TEST_SUITE_P(Cases, Suspect, ::testing::ValuesIn(SuspectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Suspect, AWrongKeyGivesTheLenientResultOfDecryptString) {
    const auto fixture = varnel::test::LoadWindowKnownAnswer();
    Cipher cipher;
    const auto outcome = RunCommand(cipher.blowfish, CommandKind::Decrypt, "wrong key", fixture.JoinedCipher());
    EXPECT_NE(outcome.suspectLine, 0u);

    // Line by line through DecryptString itself, one chain.
    TBlowfish lenient;
    // No string mode is set, so this comparison depends on the component's default reading
    // radix-64 text.
    lenient.SetCipherMode(varnel::TCipherMode::CBC);
    lenient.SetIV(varnel::app::kIVText);
    lenient.SetKey("wrong key");
    std::string expected, line;
    for (std::size_t i = 0; i < fixture.lines.size(); ++i) {
        if (i > 0) expected += '\n';
        // Skipped only after its break was added, so an empty line keeps its place in the text
        // without moving the chain.
        if (fixture.lines[i].cipher.empty()) continue;
        lenient.DecryptString(fixture.lines[i].cipher, line);
        expected += line;
    }
    EXPECT_EQ(outcome.text, expected);
}

}  // namespace
