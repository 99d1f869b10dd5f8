// The window command flow on the Windows program's own code page: a
// character that code page 874 lacks is named, by its code, with its line,
// as the error box says it, wherever the conversion finds it; a key's is
// not named, the key being secret.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commandflow.h"
#include "commands/commands.h"
#include "win32/codepage.h"

namespace varnel::win32 {
namespace {

// Lends a key and a text, and keeps what the error boxes say.
class Window final : public app::CommandWindow {
public:
    std::u16string key;
    std::u16string text;
    std::vector<app::BoxMessage> errors;
    bool replaced = false;

    void ReadKey(const app::TextUser& use) override { use(key); }
    void ReadText(const app::TextUser& use) override { use(text); }
    bool Progress(std::size_t, std::size_t) override { return true; }
    bool Confirm(const app::BoxMessage&, const std::string&) override { return false; }
    void ReplaceText(std::string_view) override { replaced = true; }
    void ShowError(const app::BoxMessage& error) override { errors.push_back(error); }
    void ShowFixedError() noexcept override { ADD_FAILURE() << "fixed error box"; }
};

struct Unrepresentable {
    std::u16string text;
    std::size_t line;       // 1-based, split at "\n", "\r\n" and "\r"
    const char* character;  // as the box names it
    const char* what;
};

const Unrepresentable kUnrepresentable[] = {
    {u"caf\u00E9", 1, "U+00E9", "Latin letter with an accent"},
    {u"ok\r\nok\r\n\uFF21", 3, "U+FF21", "full-width letter, CRLF breaks"},
    {u"a\nb\rc\r\nd\u4E2D", 4, "U+4E2D", "CJK character, mixed breaks"},
    {u"\r\n\r\nx\U0001F600", 3, "U+1F600", "surrogate pair after empty lines"},
    {u"\xD800", 1, "U+D800", "lone surrogate"},
    {u"secret\xD83D", 1, "U+D83D", "high surrogate at the end"},
    {u"ok\r\nfine\xD83D", 2, "U+D83D", "high surrogate at the end of the last line"},
    {u"a\xD83D\nb", 1, "U+D83D", "high surrogate before a line break"},
    {u"\U0001F600", 1, "U+1F600", "a whole pair"},
    {u"x\xDE00", 1, "U+DE00", "low surrogate at the end"},
    {u"\u0E01\u0E02\n\u0E03\u0100", 2, "U+0100", "after Thai that converts"},
    {u"\r\r\u00E9\u00E8", 3, "U+00E9", "lone CRs, the first of two"},
};

TEST(FlowOnCodePage874, NamesTheCharacterItLacksAndItsLine) {
    const WinCodePage codePage(874);
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        Window window;
        window.key = u"key";
        window.text = u.text;
        TBlowfish cipher;
        app::RunWindowCommand(app::CommandKind::Encrypt, cipher, codePage, window);
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.errors[0].text, app::texts::Unencodable(874) + " (" + u.character + ").");
        EXPECT_EQ(window.errors[0].informative,
                  "Line " + std::to_string(u.line) + " could not be converted. The text was not changed.");
        EXPECT_FALSE(window.replaced);
    }
}

TEST(FlowOnCodePage874, NamesTheKeyButNotItsCharacter) {
    const WinCodePage codePage(874);
    for (const Unrepresentable& u : kUnrepresentable) {
        SCOPED_TRACE(u.what);
        Window window;
        window.key = u.text;
        window.text = u"text";
        TBlowfish cipher;
        app::RunWindowCommand(app::CommandKind::Encrypt, cipher, codePage, window);
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.errors[0].text, std::string(app::texts::UnencodableKey(874)) + ".");
        EXPECT_EQ(window.errors[0].informative, "The key could not be used. The text was not changed.");
        EXPECT_FALSE(window.replaced);
    }
}

}  // namespace
}  // namespace varnel::win32
