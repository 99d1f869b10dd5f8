// A command's progress: told now and then while the command works, never
// changing its result, and able to stop it without leaving anything behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "support/platform_codepage.h"

namespace {

const varnel::app::CodePage& CodePage() { return varnel::test::PlatformCodePage874(); }

using varnel::TBlowfish;
using varnel::app::CommandCancelled;
using varnel::app::CommandKind;
using varnel::app::kProgressBytes;
using varnel::app::kProgressLines;
using varnel::app::RunCommand;

constexpr std::string_view kKey = "progress key";

// RunCommand is called directly here, without the window command around it, so the modes are set
// by hand.
struct Cipher {
    TBlowfish blowfish;
    Cipher() {
        blowfish.SetCipherMode(varnel::TCipherMode::CBC);
        blowfish.SetStringMode(varnel::TStringMode::smEncode);
    }
};

// Has enough lines for several reports by line count. One in five is empty (i = 2, 7, 12 and so
// on), so lines without content are counted as well.
std::string ManyShortLines() {
    std::string text;
    for (std::size_t i = 0; i < 3 * kProgressLines + 5; ++i)
        text += (i % 5 == 2 ? "" : "line " + std::to_string(i)) + "\n";
    return text;
}

// Each long line exceeds the byte limit by itself, so reports fall due by bytes after very few
// lines. The breaks cover CRLF, an empty line, LF and CR, and the last line has no break.
std::string LongLines() {
    const std::string line(kProgressBytes + 1000, '\xA1');
    return line + "\r\n\r\n" + line + "\n" + line + "\rend";
}

struct ProgressCase {
    const char* name;
    std::string text;
};

std::vector<ProgressCase> ProgressCases() {
    return {{"ManyShortLines", ManyShortLines()},
            {"LongLines", LongLines()},
            {"OnlyLineBreaks", std::string(2 * kProgressLines + 1, '\n')},
            {"OneLine", "one line"},
            {"Empty", ""}};
}

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

// Treats CR and LF as separate breaks. A CRLF thus yields an extra empty line, which cannot change
// the maximum: "ab\r\nc" gives 2, 0 and 1. Without a further break, end is the text's size, and
// start moves past it and ends the loop.
std::size_t LongestLine(std::string_view text) {
    std::size_t longest = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return longest;
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, IsToldNowAndThenAndLeavesTheResultAsItWas) {
    const std::string& plain = GetParam().text;
    Cipher window;
    TBlowfish& cipher = window.blowfish;
    // Serves as the input of the decrypting round below.
    const std::string encrypted = RunCommand(cipher, CommandKind::Encrypt, kKey, plain, CodePage()).text;
    for (const auto& [kind, input] :
         {std::pair{CommandKind::Encrypt, plain}, std::pair{CommandKind::Decrypt, encrypted}}) {
        const auto quiet = RunCommand(cipher, kind, kKey, input, CodePage());
        // The leading 0 makes the first report prove progress too, and starts the first stretch
        // measured below. With an empty input a report would have to be above 0 and below 0, so
        // none may come.
        std::vector<std::size_t> told{0};
        const auto watched =
            RunCommand(cipher, kind, kKey, input, CodePage(), [&](std::size_t done, std::size_t total) {
                EXPECT_EQ(total, input.size());
                EXPECT_GT(done, told.back());
                EXPECT_LT(done, total);
                told.push_back(done);
                return true;
            });
        EXPECT_EQ(watched.text, quiet.text);
        EXPECT_EQ(watched.suspectLine, quiet.suspectLine);
        EXPECT_FALSE(cipher.KeySet());

        // Between two reports, and after the last, no more than the lines or
        // the bytes (give or take a line) after which a report is due.
        told.push_back(input.size());
        for (std::size_t i = 1; i < told.size(); ++i) {
            const std::string_view between = std::string_view(input).substr(told[i - 1], told[i] - told[i - 1]);
            // A report may wait for the end of a line, so one whole line and its break, two bytes
            // for CRLF, are allowed on top of the limit.
            EXPECT_LE(between.size(), kProgressBytes + LongestLine(input) + 2);
            // Counts LF alone, so a CRLF counts once and a lone CR not at all.
            EXPECT_LE(static_cast<std::size_t>(std::count(between.begin(), between.end(), '\n')), kProgressLines);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Progress, ::testing::ValuesIn(ProgressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first report returns true and the second false. The count of 2 shows that the command went
// on after the first and made no further report after the second.
TEST(Progress, StopsTheCommandWhenToldAndLeavesNoKeyLoaded) {
    Cipher window;
    TBlowfish& cipher = window.blowfish;
    int reports = 0;
    EXPECT_THROW(RunCommand(cipher, CommandKind::Encrypt, kKey, ManyShortLines(), CodePage(),
                            [&](std::size_t, std::size_t) { return ++reports < 2; }),
                 CommandCancelled);
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(cipher.KeySet());
    EXPECT_FALSE(cipher.IVSet());
}

}  // namespace
