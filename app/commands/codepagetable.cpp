/*
 * Looks up code page numbers in two tables, the offered pages and the double-byte ones, and builds
 * from them the wording of messages, menus and option help. CodePageName is the common base: its
 * empty result means an unknown number, which the describing functions print bare and the option
 * parser refuses.
 */
#include "commands/codepagetable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace varnel::app {
namespace {

// The double-byte ANSI code pages, which Windows systems of East Asian
// languages have: the program follows them, but does not offer them.
constexpr std::array<CodePageInfo, 4> kDoubleByteCodePages{{
    {932, "Japanese"},
    {936, "Simplified Chinese"},
    {949, "Korean"},
    {950, "Traditional Chinese"},
}};

// Only text is folded, so lower must already be lowercase. Different lengths compare unequal.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) noexcept {
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string_view CodePageName(unsigned number) noexcept {
    for (const CodePageInfo& info : kOfferedCodePages)
        if (info.number == number) return info.name;
    for (const CodePageInfo& info : kDoubleByteCodePages)
        if (info.number == number) return info.name;
    return {};
}

std::string DescribeCodePage(unsigned number) {
    std::string text = "code page " + std::to_string(number);
    if (const std::string_view name = CodePageName(number); !name.empty()) text.append(" (").append(name).append(")");
    return text;
}

std::string CodePageLabel(unsigned number) {
    if (number == kUtf8CodePage) return std::string(CodePageName(number));
    const std::string_view name = CodePageName(number);
    if (name.empty()) return "Code page " + std::to_string(number);
    return std::string(name) + " (" + std::to_string(number) + ")";
}

// The whole text must be a number with a name: "1252x" stops before its end and "1361" has no
// name, so both give nothing, while "932" passes though it is not offered. Without a system code
// page, "system" fails as a number.
std::optional<unsigned> ParseCodePageOption(std::string_view text, unsigned systemCodePage) {
    if (EqualsIgnoringCase(text, "utf-8") || EqualsIgnoringCase(text, "utf8")) return kUtf8CodePage;
    if (systemCodePage != 0 && EqualsIgnoringCase(text, "system")) return systemCodePage;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || CodePageName(number).empty()) return std::nullopt;
    return number;
}

std::string CodePageOptionHelp(bool withSystem) {
    std::string help = withSystem ? "system, " : "";
    // The comma belongs to the numeric branch alone, so the list ends cleanly only while UTF-8
    // stays last in the table: "..., 1258, utf-8".
    for (const CodePageInfo& info : kOfferedCodePages)
        help += info.number == kUtf8CodePage ? std::string("utf-8") : std::to_string(info.number) + ", ";
    return help;
}

}  // namespace varnel::app
