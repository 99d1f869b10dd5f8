// A command over a text that comes in pieces (CommandChain) gives what the
// whole text gives, and numbers lines from the first piece on; the text
// conversion that every front end shares names the line it fails on.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "commands/textbytes.h"
#include "support/decrypt_run.h"
#include "support/platform_codepage.h"

namespace {

using varnel::TBlowfish;
using varnel::app::CommandChain;
using varnel::app::CommandError;
using varnel::app::CommandKind;
using varnel::test::DecryptRun;

const varnel::app::CodePage& CodePage() { return varnel::test::PlatformCodePage874(); }

constexpr std::string_view kKey = "Plum key 42";

// Runs a command over the pieces of a text split at the given places.
std::string InPieces(CommandKind kind, std::string_view text, const std::vector<std::size_t>& cuts,
                     std::size_t* suspect = nullptr) {
    TBlowfish cipher;
    std::string out;
    {
        CommandChain chain(cipher, kind, kKey, CodePage());
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            chain.Convert(text.substr(from, cut - from), out);
            from = cut;
        }
        chain.Convert(text.substr(from), out);
        if (suspect) *suspect = chain.suspectLine();
        EXPECT_TRUE(cipher.KeySet());
    }
    EXPECT_FALSE(cipher.KeySet());
    return out;
}

std::string Whole(CommandKind kind, std::string_view text) {
    TBlowfish cipher;
    return varnel::app::RunCommand(cipher, kind, kKey, text, CodePage()).text;
}

struct PieceCase {
    const char* name;
    std::string text;
    std::vector<std::size_t> cuts;
};

// By its name in test output (GoogleTest would print the struct's bytes,
// padding included).
void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class Pieces : public testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, GiveWhatTheWholeTextGives) {
    const PieceCase& c = GetParam();
    const std::string cipher = InPieces(CommandKind::Encrypt, c.text, c.cuts);
    EXPECT_EQ(cipher, Whole(CommandKind::Encrypt, c.text));
    EXPECT_EQ(Whole(CommandKind::Decrypt, cipher), c.text);
}

INSTANTIATE_TEST_SUITE_P(Commands, Pieces,
                         testing::Values(PieceCase{"one_piece", "alpha\nbeta\n", {}},
                                         PieceCase{"at_each_line", "alpha\nbeta\ngamma", {6, 11}},
                                         PieceCase{"empty_lines_between", "alpha\n\n\nbeta\r\n", {6, 7}},
                                         PieceCase{"crlf_and_cr", "a\r\nb\rc\r\n", {3, 5}},
                                         PieceCase{"empty_pieces", "alpha\nbeta", {0, 6, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pieces, NumberLinesFromTheFirstPieceOn) {
    // Line 4 (in the second piece) has a blank where no ciphertext has one.
    const std::string cipher = Whole(CommandKind::Encrypt, "one\ntwo\n");
    const std::string text = cipher + "\nab cd\n";
    const std::size_t cut = cipher.size() + 1;
    try {
        InPieces(CommandKind::Decrypt, text, {cut});
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.line(), 4u);
        EXPECT_EQ(e.character(), 3u);
        EXPECT_EQ(e.codePoint(), U' ');
    }

    // A wrong key's first line in the second piece is named by its number.
    TBlowfish other;
    const std::string foreign =
        varnel::app::RunCommand(other, CommandKind::Encrypt, "another key", "x\n", CodePage()).text;
    std::size_t suspect = 0;
    InPieces(CommandKind::Decrypt, cipher + foreign, {cipher.size()}, &suspect);
    EXPECT_EQ(suspect, 3u);
}

DecryptRun DecryptInPieces(std::string_view text, std::size_t cut, bool batched) {
    return varnel::test::DecryptPieces(CodePage(), kKey, {text.substr(0, cut), text.substr(cut)}, batched);
}

// DecryptPiece deciphers a piece's lines in one call: it gives what Convert
// gives line by line, errors, suspect lines and the chain included.
TEST(DecryptPiece, GivesWhatConvertGives) {
    const std::string cipher = Whole(CommandKind::Encrypt, "one\n\ntwo\r\nthree and more than a block\rfour\n");
    TBlowfish other;
    const std::string foreign =
        varnel::app::RunCommand(other, CommandKind::Encrypt, "another key", "x\n", CodePage()).text;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"whole text", cipher},
        {"without the last break", cipher.substr(0, cipher.size() - 1)},
        {"a blank in a line", cipher + "ab cd\n" + cipher},
        {"a Thai character in a line", cipher + "abc\xA1" + "d\n"},
        {"too short", cipher + "abcd\n" + cipher},
        {"not whole blocks", cipher + "abcdefghijklm\n"},
        {"a wrong key's line, then an error", foreign + cipher + "a b\n"},
        {"a wrong key's line in the middle", cipher + foreign + cipher},
        {"only breaks", "\n\r\n\r"},
    };
    for (const auto& c : cases)
        for (const std::size_t cut : {std::size_t{0}, cipher.size() / 2, c.text.size()}) {
            // Pieces end at a line break.
            const std::size_t at = cut == 0 ? 0 : c.text.find('\n', cut);
            const std::size_t end = at == std::string::npos || cut == c.text.size() ? c.text.size() : at + 1;
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(end));
            EXPECT_EQ(DecryptInPieces(c.text, end, true), DecryptInPieces(c.text, end, false));
        }
}

TEST(EncodeText, NamesTheLineCountedFromTheFirstLineGiven) {
    std::string bytes = "old";
    varnel::app::EncodeText(CodePage(), u"a\r\nก\n", bytes);
    EXPECT_EQ(bytes, "a\r\n\xA1\n");
    try {
        varnel::app::EncodeText(CodePage(), u"a\r\nb\n\u00E9", bytes, 10);
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_EQ(e.line(), 12u);
        EXPECT_NE(std::string(e.what()).find("(\u201C\u00E9\u201D, U+00E9)"), std::string::npos) << e.what();
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(EncodeKey, RefusesAnUnrepresentableKeyWithoutNamingIt) {
    std::string key;
    try {
        varnel::app::EncodeKey(CodePage(), u"cl\u00E9", key);
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_TRUE(e.inKey());
        EXPECT_EQ(std::string(e.what()).find("U+"), std::string::npos);
    }
}

}  // namespace
