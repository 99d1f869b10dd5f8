// The Windows program's boxes, where they can be read without a display:
// what the error box says, made from the flow's message, and the fixed box
// for when the error box cannot be shown, with a stand-in for MessageBoxW.

#include <gtest/gtest.h>

#include <string>

#include "commands/commandflow.h"
#include "win32/dialogs.h"

namespace varnel::win32 {
namespace {

TEST(ErrorBoxText, IsTheTextThenAnEmptyLineThenTheInformativeLine) {
    const struct {
        app::BoxMessage error;
        const wchar_t* text;
    } cases[] = {
        {{"Blowfish: Input not valid - too short.", "Line 2 could not be converted. The text was not changed."},
         L"Blowfish: Input not valid - too short.\n\nLine 2 could not be converted. The text was not changed."},
        {{"The text contains a character that code page 874 (Thai) cannot represent (U+00E9).",
          "Line 3 could not be converted. The text was not changed."},
         L"The text contains a character that code page 874 (Thai) cannot represent (U+00E9).\n\n"
         L"Line 3 could not be converted. The text was not changed."},
        // As the flow gives it: no full stop added or taken away here.
        {{"An unexpected error stopped the command.", "The text was not changed."},
         L"An unexpected error stopped the command.\n\nThe text was not changed."},
        {{"Out of memory.", ""}, L"Out of memory."},
        {{"Non-ASCII \xE0\xB8\x81 stays \xE2\x80\xA6", "\xE2\x80\xA6"}, L"Non-ASCII \u0E01 stays \u2026\n\n\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.text);
        EXPECT_EQ(ErrorBoxText(c.error), c.text);
    }
}

// What the stand-in was asked to show.
struct Shown {
    int boxes = 0;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
};
Shown shown;

int WINAPI PlainBox(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT type) {
    ++shown.boxes;
    shown.text = text;
    shown.caption = caption;
    shown.type = type;
    return IDOK;
}

TEST(ShowFixedErrorBox, SaysTheCommandFailedUnderTheTitle) {
    shown = {};
    ShowFixedErrorBox(nullptr, L"Varnel", PlainBox);
    EXPECT_EQ(shown.boxes, 1);
    EXPECT_EQ(shown.text, L"The command failed.");
    EXPECT_EQ(shown.caption, L"Varnel");
    EXPECT_EQ(shown.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

}  // namespace
}  // namespace varnel::win32
