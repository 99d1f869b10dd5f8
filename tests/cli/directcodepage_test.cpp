// varnel-cli's direct conversion from UTF-8 to a single-byte code page
// against the platform's converter, with what it must refuse at every place
// of a block of sixteen bytes (the conversion takes Thai text a block at a
// time, and a character may straddle two blocks).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "cli/directcodepage.h"
#include "cli/opencodepage.h"
#include "cli/unicode.h"

namespace varnel::test {
namespace {

// The platform's bytes for utf8 in the code page, or nothing when it is not
// UTF-8 or holds a character outside the code page.
std::optional<std::string> PlatformBytes(const app::CodePage& codePage, std::string_view utf8) {
    std::u16string wide;
    std::string bytes;
    if (!cli::Utf8ToUtf16(utf8, wide) || codePage.Encode(wide, bytes)) return std::nullopt;
    return bytes;
}

std::optional<std::string> DirectBytes(const cli::DirectCodePage& direct, std::string_view utf8) {
    std::string bytes(utf8.size(), '\0');
    const auto length = direct.Encode(utf8, bytes.data());
    if (!length) return std::nullopt;
    bytes.resize(*length);
    return bytes;
}

TEST(DirectCodePage, EncodesAsThePlatformWithAnythingAtAnyPlace) {
    const auto codePage = cli::OpenCodePage("874");
    const auto direct = cli::DirectCodePage::Make(*codePage);
    ASSERT_NE(direct, nullptr);
    // Thai from either half of the window (the second byte 0xB8 or 0xB9).
    const std::string fillers[] = {"สวัสดี", "เไ่้๑๒๓"};
    const struct {
        const char* what;
        std::string utf8;
        bool converts;
    } probes[] = {
        {"a Thai character", "ก", true},
        {"a Thai digit", "๓", true},
        {"no-break space (two bytes)", "\u00A0", true},
        {"euro sign (three bytes, not Thai)", "€", true},
        {"a blank", " ", true},
        {"a character of the Thai block the code page lacks", "\u0E3B", false},
        {"a character outside the code page", "Ж", false},
        {"a lead byte alone", "\xE0", false},
        {"a character cut after two bytes", "\xE0\xB8", false},
        {"a lead byte and a byte that continues nothing",
         "\xE0\xB8"
         "A",
         false},
        {"an overlong form", "\xE0\x80\x80", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"a continuation byte alone", "\x81", false},
    };
    for (const auto& probe : probes) {
        for (const std::string& thai : fillers) {
            for (std::size_t shift = 0; shift < 16; ++shift) {
                const std::string text = std::string(shift, 'a') + thai + probe.utf8 + thai + " tail " + thai;
                SCOPED_TRACE(std::string(probe.what) + " in " + thai + ", shifted by " + std::to_string(shift));
                const auto expected = PlatformBytes(*codePage, text);
                ASSERT_EQ(expected.has_value(), probe.converts);
                EXPECT_EQ(DirectBytes(*direct, text), expected);
            }
        }
    }
}

}  // namespace
}  // namespace varnel::test
