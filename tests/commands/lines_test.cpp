// Where the splitter finds a line break in bytes, which it reads eight at a
// time: every place in a text longer than two words, beside bytes that are
// one bit or one step away from a break (the word test's near misses) and
// after bytes that borrow in it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "commands/lines.h"

namespace varnel::app {
namespace {

struct BreakCase {
    const char* name;
    char filler;
};

// By its name: GoogleTest would otherwise print the struct's bytes, its
// padding among them.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class FindLineBreakIn : public ::testing::TestWithParam<BreakCase> {};

TEST_P(FindLineBreakIn, BytesFindsTheFirstBreakWhereverItIs) {
    constexpr std::size_t kLength = 21;
    const std::string none(kLength, GetParam().filler);
    EXPECT_EQ(FindLineBreak(std::string_view(none)), kLength);
    for (const char lineBreak : {'\r', '\n'}) {
        for (std::size_t at = 0; at < kLength; ++at) {
            std::string text = none;
            text[at] = lineBreak;
            // A second break after the first must not be taken for it.
            if (at + 3 < kLength) text[at + 3] = lineBreak == '\r' ? '\n' : '\r';
            EXPECT_EQ(FindLineBreak(std::string_view(text)), at) << "break at " << at;
            EXPECT_EQ(FindLineBreak(std::string_view(text).substr(0, at)), at) << "text cut before " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fillers, FindLineBreakIn,
                         ::testing::Values(BreakCase{"Letters", 'a'}, BreakCase{"Zero", '\0'}, BreakCase{"One", '\x01'},
                                           BreakCase{"VerticalTab", '\x0B'}, BreakCase{"FormFeed", '\x0C'},
                                           BreakCase{"ShiftOut", '\x0E'}, BreakCase{"HighLineFeed", '\x8A'},
                                           BreakCase{"HighReturn", '\x8D'}, BreakCase{"AllBits", '\xFF'}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindLineBreak, TakesLinesOfEveryLengthAroundAWord) {
    for (std::size_t length = 0; length < 20; ++length) {
        const std::string text = std::string(length, 'x') + "\r\n" + std::string(length, 'y');
        std::string_view rest = text;
        const Line<char> first = TakeLine(rest);
        EXPECT_EQ(first.content.size(), length);
        EXPECT_EQ(first.lineBreak, "\r\n");
        EXPECT_EQ(rest, std::string(length, 'y'));
    }
}

}  // namespace
}  // namespace varnel::app
