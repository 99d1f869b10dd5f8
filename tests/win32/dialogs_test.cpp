// How the Windows program reports a failed command, with the boxes replaced
// by stand-ins: the error box with the failure's message and informative
// line, and when that box cannot be built or shown, a plain one with a fixed
// text, so that reporting a failure cannot itself fail.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "commands/commands.h"
#include "win32/dialogs.h"

namespace varnel::win32 {
namespace {

// What the stand-ins were asked to show.
struct Shown {
    int errorBoxes = 0;
    std::string message;
    std::string details;
    int plainBoxes = 0;
    std::wstring plainText;
    std::wstring plainCaption;
    UINT plainType = 0;
};
Shown shown;

// How the stand-in for the error box fails, if it does.
enum class Fails { No, BadAlloc, LengthError, Anything };
Fails errorBoxFails = Fails::No;

void ErrorBox(HWND /*owner*/, const std::wstring& /*title*/, std::string_view message, std::string_view details) {
    switch (errorBoxFails) {
    case Fails::No:
        break;
    case Fails::BadAlloc:
        throw std::bad_alloc();
    case Fails::LengthError:
        throw std::length_error("The text is too long to convert");
    case Fails::Anything:
        throw 42;
    }
    ++shown.errorBoxes;
    shown.message = message;
    shown.details = details;
}

int WINAPI PlainBox(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++shown.plainBoxes;
    shown.plainText = text;
    shown.plainCaption = caption;
    shown.plainType = type;
    return IDOK;
}

constexpr FailureBoxes kStandIns{ErrorBox, PlainBox};

TEST(ShowCommandFailure, ShowsTheMessageAndTheInformativeLine) {
    const app::CommandError inLine("Blowfish: Error converting from Base64 - invalid character", 3, 44, U' ');
    const app::CommandError inKey("Blowfish: Key must be between 1 and 56 bytes", app::CommandError::kKey);
    const std::runtime_error other("The question could not be shown");
    const struct {
        const std::exception& error;
        const char* details;
    } cases[] = {
        {inLine, "Line 3, character 44 (a blank), is not a ciphertext character. The text was not changed."},
        {inKey, "The key could not be used. The text was not changed."},
        {other, app::texts::kNotChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        shown = {};
        errorBoxFails = Fails::No;
        ShowCommandFailure(nullptr, L"Varnel", c.error, kStandIns);
        EXPECT_EQ(shown.errorBoxes, 1);
        EXPECT_EQ(shown.message, c.error.what());
        EXPECT_EQ(shown.details, c.details);
        EXPECT_EQ(shown.plainBoxes, 0);
    }
}

TEST(ShowCommandFailure, FallsBackToAPlainBoxWhenTheErrorBoxFails) {
    const app::CommandError error("Blowfish: Input not valid - too short", 2);
    for (const Fails fails : {Fails::BadAlloc, Fails::LengthError, Fails::Anything}) {
        SCOPED_TRACE(static_cast<int>(fails));
        shown = {};
        errorBoxFails = fails;
        ShowCommandFailure(nullptr, L"Varnel", error, kStandIns);
        EXPECT_EQ(shown.errorBoxes, 0);
        EXPECT_EQ(shown.plainBoxes, 1);
        EXPECT_EQ(shown.plainText, L"The command failed.");
        EXPECT_EQ(shown.plainCaption, L"Varnel");
        EXPECT_EQ(shown.plainType, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
    errorBoxFails = Fails::No;
}

}  // namespace
}  // namespace varnel::win32
