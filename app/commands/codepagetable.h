#pragma once
// The code pages that the programs know by number and English name, one
// table for every front end: the windows' "Code page" menus, their
// --code-page option and every message that names the code page in use.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::app {

struct CodePageInfo {
    unsigned number;
    std::string_view name;  // English, as menus and messages show it
};

// The program's own code page when the system gives none (Linux) and what
// its version record declares: Windows Thai.
inline constexpr unsigned kThaiCodePage = 874;
inline constexpr unsigned kUtf8CodePage = 65001;

// The code pages that both windows offer, in the order of their menus: the
// Windows ANSI code pages of the alphabetic scripts, and UTF-8.
inline constexpr std::array<CodePageInfo, 11> kOfferedCodePages{{
    {874, "Thai"},
    {1250, "Central European"},
    {1251, "Cyrillic"},
    {1252, "Western"},
    {1253, "Greek"},
    {1254, "Turkish"},
    {1255, "Hebrew"},
    {1256, "Arabic"},
    {1257, "Baltic"},
    {1258, "Vietnamese"},
    {kUtf8CodePage, "UTF-8"},
}};

// The code page's English name: an offered one's, or a double-byte ANSI code
// page's (932, 936, 949, 950), which a Windows system may have; empty for
// any other.
std::string_view CodePageName(unsigned number) noexcept;

// The code page as a message names it: "code page 1252 (Western)", or
// "code page 1361" for one without a name here.
std::string DescribeCodePage(unsigned number);

// The code page as a menu item names it: "Western (1252)", "UTF-8", or
// "Code page 1361".
std::string CodePageLabel(unsigned number);

// The code page that an option names: a number that CodePageName knows
// ("1252"), "utf-8" or "utf8" in any case, or, when the platform has one
// (systemCodePage not 0), "system" for the system's. Nothing for any other
// text.
std::optional<unsigned> ParseCodePageOption(std::string_view text, unsigned systemCodePage = 0);

// What the option takes, for a usage message.
std::string CodePageOptionHelp(bool withSystem);

}  // namespace varnel::app
