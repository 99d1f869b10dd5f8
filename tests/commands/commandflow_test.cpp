// A window command from the click to the result, through a window that a
// test plays: what is read in which order, the boxes and their texts, the
// replacement, cancelling, and failures on the rare paths.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commandflow.h"
#include "commands/commands.h"
#include "support/fake_command_window.h"
#include "support/platform_codepage.h"
#include "support/reference_chain.h"

namespace {

using varnel::TBlowfish;
using varnel::app::BoxMessage;
using varnel::app::CommandKind;
using varnel::app::RunWindowCommand;

// Each test, and each round of a loop, makes a new Flow, so the recorded calls start empty and no
// key or mode carries over from an earlier command.
struct Flow {
    TBlowfish cipher;
    varnel::test::FakeCommandWindow window;

    // The code page is fixed at 874, which is why the expected bytes and messages below speak of
    // Thai.
    void Run(CommandKind kind) { RunWindowCommand(kind, cipher, varnel::test::PlatformCodePage874(), window); }
};

// Shown below the main message when the command has no line or key to name.
const std::string kNotChanged = "The text was not changed.";

// The text has a CRLF, an empty line and a Thai line. The breaks must come out as they went in,
// and the empty line must add nothing between them.
TEST(CommandFlow, EncryptReadsKeyThenTextAndReplacesOnce) {
    Flow flow;
    flow.window.key = u"key";
    flow.window.text = u"first\r\n\r\nกข";
    flow.Run(CommandKind::Encrypt);
    EXPECT_EQ(flow.window.calls, (std::vector<std::string>{"key", "text", "replace"}));
    varnel::test::ReferenceChain chain("key", varnel::app::kIVText);
    // The first line is encrypted in a statement of its own because the reference must take the
    // lines in text order, and C++ does not fix the order in which the operands of + are
    // evaluated.
    const std::string first = chain.EncryptLine("first");
    // In code page 874 the letters ก and ข are the bytes A1 and A2. The reference gets these
    // bytes, not UTF-16 or UTF-8, so the conversion is checked along with the cipher.
    EXPECT_EQ(flow.window.replacedBy, first + "\r\n\r\n" + chain.EncryptLine("\xA1\xA2"));
    EXPECT_FALSE(flow.cipher.KeySet());
}

TEST(CommandFlow, SetsTheCipherUpItself) {
    Flow flow;
    // Both modes are set to something else beforehand. The result must still match the reference
    // chain, so a command that relied on the modes it was handed would fail here.
    flow.cipher.SetCipherMode(varnel::TCipherMode::OFB);
    flow.cipher.SetStringMode(varnel::TStringMode::smNormal);
    flow.window.key = u"key";
    flow.window.text = u"abc";
    flow.Run(CommandKind::Encrypt);
    varnel::test::ReferenceChain chain("key", varnel::app::kIVText);
    EXPECT_EQ(flow.window.replacedBy, chain.EncryptLine("abc"));
}

// Each failure: its box, in the order of the calls, and the text untouched.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits, as
    // GoogleTest demands.
    const char* name;
    CommandKind kind;
    std::u16string key;
    std::u16string text;
    // The list is compared whole: ending in "error" without a "replace" shows that the command
    // stopped there.
    std::vector<std::string> calls;
    BoxMessage box;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

std::vector<FailureCase> FailureCases() {
    const std::string keyNotUsed = "The key could not be used. The text was not changed.";
    return {
        {"EmptyKeyBeforeTheText",
         CommandKind::Encrypt,
         u"",
         u"é is not Thai",
         {"key", "error"},
         {"Blowfish: Key must be between 1 and 56 bytes.",
          "The key has 0 bytes in code page 874 (Thai). The text was not changed."}},
        {"KeyOutsideTheCodePageBeforeItsLength",
         CommandKind::Encrypt,
         u"clé" + std::u16string(60, u'k'),
         u"text",
         {"key", "error"},
         {"The key contains a character that code page 874 (Thai) cannot represent.", keyNotUsed}},
        {"KeyEndingInHalfASurrogatePair",
         CommandKind::Decrypt,
         u"key\xD83D",
         u"text",
         {"key", "error"},
         {"The key contains a character that code page 874 (Thai) cannot represent.", keyNotUsed}},
        {"TextOutsideTheCodePage",
         CommandKind::Encrypt,
         u"key",
         u"fine\r\n\r\nnaïve",
         {"key", "text", "error"},
         {"The text contains a character that code page 874 (Thai) cannot represent (“ï”, U+00EF).",
          "Line 3 could not be converted. The text was not changed."}},
        {"SurrogatePairNamedWhole",
         CommandKind::Encrypt,
         u"key",
         u"a\rb \U0001F600",
         {"key", "text", "error"},
         {"The text contains a character that code page 874 (Thai) cannot represent (“😀”, U+1F600).",
          "Line 2 could not be converted. The text was not changed."}},
        {"TextEndingInHalfASurrogatePair",
         CommandKind::Encrypt,
         u"key",
         u"ab\xD83D",
         {"key", "text", "error"},
         {"The text contains a character that code page 874 (Thai) cannot represent (U+D83D).",
          "Line 1 could not be converted. The text was not changed."}},
        {"BlankInCiphertext",
         CommandKind::Decrypt,
         u"key",
         u"\n5-a4RKZ4Nx cc+wn6WKSifk",
         {"key", "text", "error"},
         {"Blowfish: Error converting from Base64 - invalid character.",
          "Line 2, character 11 (a blank), is not a ciphertext character. The text was not changed."}},
        {"TooShort",
         CommandKind::Decrypt,
         u"key",
         u"abc",
         {"key", "text", "error"},
         {"Blowfish: Input not valid - too short.", "Line 1 could not be converted. The text was not changed."}},
    };
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ShowOneBoxAndChangeNothing) {
    const FailureCase& c = GetParam();
    Flow flow;
    flow.window.key = c.key;
    flow.window.text = c.text;
    flow.Run(c.kind);
    EXPECT_EQ(flow.window.calls, c.calls);
    // An assertion that ends the test, since the next lines read errors[0].
    ASSERT_EQ(flow.window.errors.size(), 1u);
    EXPECT_EQ(flow.window.errors[0].text, c.box.text);
    EXPECT_EQ(flow.window.errors[0].informative, c.box.informative);
    EXPECT_FALSE(flow.window.replacedBy);
    // The key must be gone after a failure too, whether it came before or after the text was read.
    EXPECT_FALSE(flow.cipher.KeySet());
}

INSTANTIATE_TEST_SUITE_P(Cases, Failures, ::testing::ValuesIn(FailureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A message without a full stop gets one, a message that has one does not get a second, and a
// thrown value that is no std::exception, here an int, gets a fixed sentence because it has no
// message to show.
TEST(CommandFlow, OtherFailuresSayTheTextWasNotChanged) {
    const struct {
        std::exception_ptr thrown;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(std::runtime_error("Something went wrong")), "Something went wrong."},
        {std::make_exception_ptr(std::runtime_error("Ends in a stop.")), "Ends in a stop."},
        {std::make_exception_ptr(42), "An unexpected error stopped the command."},
    };
    for (const auto& c : cases) {
        Flow flow;
        flow.window.key = u"key";
        flow.window.throwOnRead = c.thrown;
        flow.Run(CommandKind::Encrypt);
        ASSERT_EQ(flow.window.errors.size(), 1u);
        EXPECT_EQ(flow.window.errors[0].text, c.text);
        EXPECT_EQ(flow.window.errors[0].informative, kNotChanged);
        EXPECT_FALSE(flow.cipher.KeySet());
    }
}

// The conversion succeeds here, so the failure comes at the last step, and the box must still say
// that the text is as it was.
TEST(CommandFlow, AFailedReplacementIsShown) {
    Flow flow;
    flow.window.key = u"key";
    flow.window.text = u"text";
    flow.window.replaceFails = true;
    flow.Run(CommandKind::Encrypt);
    ASSERT_EQ(flow.window.errors.size(), 1u);
    EXPECT_EQ(flow.window.errors[0].text, "The text could not be replaced.");
    EXPECT_EQ(flow.window.errors[0].informative, kNotChanged);
}

TEST(CommandFlow, AnErrorBoxThatFailsFallsBackToTheFixedOne) {
    Flow flow;
    // An empty key is the shortest way to a failure that needs an error box.
    flow.window.key = u"";
    flow.window.errorBoxFails = true;
    flow.Run(CommandKind::Encrypt);  // must not end the program
    // Exactly one fixed box: the failure to show the first must neither escape from Run nor be
    // reported twice.
    EXPECT_EQ(flow.window.fixedErrors, 1);
    EXPECT_FALSE(flow.cipher.KeySet());
}

TEST(CommandFlow, CancelChangesNothingAndShowsNothing) {
    Flow flow;
    flow.window.key = u"key";
    std::u16string many;
    // 10000 lines of 7 characters, 70000 in all, so that the conversion is still under way when
    // the cancel comes.
    for (int i = 0; i < 10000; ++i) many += u"a line\n";
    flow.window.text = many;
    flow.window.cancelAt = 1;
    flow.Run(CommandKind::Encrypt);
    // Neither "replace" nor "error" follows: a cancel ends the command but is not treated as a
    // failure.
    EXPECT_EQ(flow.window.calls, (std::vector<std::string>{"key", "text"}));
    EXPECT_TRUE(flow.window.errors.empty());
    EXPECT_FALSE(flow.cipher.KeySet());
}

// Encrypts with one key and decrypts with another, once for each answer to the question. The
// answer alone decides whether the text is replaced.
TEST(CommandFlow, WrongKeyAsksFirstAndReplacesOnlyWhenToldTo) {
    for (const bool proceed : {false, true}) {
        Flow flow;
        flow.window.key = u"right key";
        flow.window.text = u"hello\nworld";
        flow.Run(CommandKind::Encrypt);
        const std::string cipher = *flow.window.replacedBy;

        Flow wrong;
        wrong.window.key = u"wrong key";
        // Widens byte by byte, which is right just because ciphertext and line breaks are ASCII;
        // other bytes would need a conversion by code page.
        wrong.window.text = std::u16string(cipher.begin(), cipher.end());
        wrong.window.proceed = proceed;
        wrong.Run(CommandKind::Decrypt);
        ASSERT_EQ(wrong.window.questions.size(), 1u);
        EXPECT_EQ(wrong.window.proceedLabels, std::vector<std::string>{"Decrypt anyway"});
        EXPECT_EQ(wrong.window.questions[0].text, "The key is probably wrong, or the text is damaged.");
        // rfind with position 0 tests for a prefix. The number after it is left open, as it
        // depends on what the wrong key makes of the text.
        EXPECT_EQ(wrong.window.questions[0].informative.rfind("Line ", 0), 0u);
        EXPECT_EQ(wrong.window.replacedBy.has_value(), proceed);
        EXPECT_TRUE(wrong.window.errors.empty());
        EXPECT_FALSE(wrong.cipher.KeySet());
    }
}

}  // namespace
