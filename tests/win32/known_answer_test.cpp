// The window's known-answer fixture through the Windows program's own text
// conversion: the same key and text give the same bytes and the same
// ciphertext lines as the Linux program, so the two are interchangeable.

#include <gtest/gtest.h>

#include <string>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "support/known_answer.h"
#include "platform/win32/codepage.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

// The text as a Windows edit control holds it: lines joined by CRLF.
std::wstring EditText(const test::KnownAnswer& fixture) {
    std::wstring text;
    for (std::size_t i = 0; i < fixture.lines.size(); ++i) {
        if (i > 0) text += L"\r\n";
        text += Widen(fixture.lines[i].text);
    }
    return text;
}

std::string CipherText(const test::KnownAnswer& fixture) {
    std::string text;
    for (std::size_t i = 0; i < fixture.lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += fixture.lines[i].cipher;
    }
    return text;
}

// A text as the commands get it from the window: its code page 874 bytes.
std::string Encoded(const std::wstring& text) {
    std::string bytes;
    const auto at = WinCodePage(874).Encode(AsUtf16(text), bytes);
    EXPECT_FALSE(at) << "unrepresentable at " << *at;
    return bytes;
}

app::CommandOutcome RunOnce(app::CommandKind kind, const std::string& key, const std::string& text) {
    TBlowfish cipher;
    cipher.SetCipherMode(TCipherMode::CBC);
    cipher.SetStringMode(TStringMode::smEncode);
    const WinCodePage codePage(874);
    return app::RunCommand(cipher, kind, key, text, codePage);
}

TEST(WindowsKnownAnswer, KeyAndLinesConvertToTheFixturesBytes) {
    const test::KnownAnswer fixture = test::LoadWindowKnownAnswer();
    EXPECT_EQ(Encoded(Widen(fixture.key)), fixture.keyBytes);
    for (const test::KnownAnswerLine& line : fixture.lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(Encoded(Widen(line.text)), line.bytes);
        EXPECT_EQ(BytesToEditText(874, line.bytes), Widen(line.text));
    }
}

TEST(WindowsKnownAnswer, EncryptGivesTheFixturesCiphertextAndDecryptTheText) {
    const test::KnownAnswer fixture = test::LoadWindowKnownAnswer();
    const std::string key = Encoded(Widen(fixture.key));
    const std::wstring text = EditText(fixture);

    const app::CommandOutcome encrypted = RunOnce(app::CommandKind::Encrypt, key, Encoded(text));
    EXPECT_EQ(encrypted.text, CipherText(fixture));

    const app::CommandOutcome decrypted = RunOnce(app::CommandKind::Decrypt, key, encrypted.text);
    EXPECT_EQ(decrypted.suspectLine, 0u);
    EXPECT_EQ(BytesToEditText(874, decrypted.text), text);
}

}  // namespace
}  // namespace varnel::win32
