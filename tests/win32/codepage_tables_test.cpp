// Windows' (here Wine's) conversion tables of the single-byte code pages
// offered, byte by byte, against Microsoft's mapping tables as Python's
// codecs have them, and the commands' view of which bytes are text.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/codepage_answers.h"
#include "platform/win32/codepage.h"

namespace varnel::win32 {
namespace {

// Every byte that the mapping table has is its character and text. A byte
// that it leaves out is, in Windows' tables, the C1 control of its number,
// a private-use character (874), Windows' later addition (1255's 0xCA,
// U+05BA), or no character: the default character, and then no text.
TEST(CodePageTables, AreMicrosoftsMappingTables) {
    for (const auto& [number, table] : test::LoadCodePageTables()) {
        const WinCodePage codePage(number);
        for (unsigned b = 0; b < 256; ++b) {
            SCOPED_TRACE(testing::Message() << "code page " << number << ", byte 0x" << std::hex << b);
            const char byte = static_cast<char>(b);
            wchar_t character[2] = {};
            ASSERT_EQ(MultiByteToWideChar(number, 0, &byte, 1, character, 2), 1);
            const bool text = codePage.IsText(std::string(1, byte));
            if (const auto expected = table[b]) {
                EXPECT_EQ(static_cast<char32_t>(character[0]), *expected);
                EXPECT_TRUE(text);
                continue;
            }
            const bool own = character[0] == b || (character[0] >= 0xE000 && character[0] <= 0xF8FF) ||
                             (number == 1255 && b == 0xCA && character[0] == 0x05BA);
            EXPECT_TRUE(own || !text) << "U+" << std::hex << unsigned(character[0]);
        }
    }
}

}  // namespace
}  // namespace varnel::win32
