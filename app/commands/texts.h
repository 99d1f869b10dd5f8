#pragma once
// Every text that the front ends show a user, in one place: captions,
// messages and the sentences built from a command's failure. UTF-8.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::app {

class CommandError;
enum class TextFileFault;

namespace texts {
inline constexpr const char* kTitle = "Varnel";
// "The text contains a character that code page 1252 (Western) cannot
// represent", and the same of the key, for the code page in use.
std::string Unencodable(unsigned codePage);
std::string UnencodableKey(unsigned codePage);
inline constexpr const char* kSuspect = "The key is probably wrong, or the text is damaged.";
inline constexpr const char* kDecryptAnyway = "Decrypt anyway";
// The informative line and message for a failure that names no line.
inline constexpr const char* kNotChanged = "The text was not changed.";
inline constexpr const char* kUnexpected = "An unexpected error stopped the command";
// What the box says when the box that tells why a command failed cannot be
// built: an array, so that a front end can have it in UTF-16 without
// allocating (AsciiAs).
inline constexpr char kCommandFailed[] = "The command failed.";
// What a long command's progress indication says while it works.
inline constexpr const char* kEncrypting = "Encrypting the text\u2026";
inline constexpr const char* kDecrypting = "Decrypting the text\u2026";
inline constexpr const char* kReplacing = "Replacing the text\u2026";
inline constexpr const char* kCancel = "Cancel";
// The control that shows and masks the key, and its shortcut.
inline constexpr const char* kShowKey = "Show key";
inline constexpr const char* kShowKeyShortcut = "Ctrl+H";
// The text area's context menu: its submenu of code pages, with the letter
// that chooses it from the keyboard, and the file items.
inline constexpr const char* kCodePageMenu = "Code pa&ge";
inline constexpr const char* kOpen = "Open\u2026";
inline constexpr const char* kOpenShortcut = "Ctrl+O";
inline constexpr const char* kSaveAs = "Save as\u2026";
inline constexpr const char* kSaveAsShortcut = "Ctrl+S";
// The captions of the file dialogs.
inline constexpr const char* kOpenCaption = "Open";
inline constexpr const char* kSaveAsCaption = "Save as";
// What the error box says when a file is refused, UTF-8: "“notes.txt” is
// not UTF-8 text."; fileName: the file's name without its folder, UTF-8.
std::string TextFileMessage(TextFileFault fault, std::string_view fileName);
// When even the file's name could not be had.
inline constexpr const char* kFileNotOpened = "The file could not be opened.";
// What a screen reader says of the key box: "The key: 1 to 56 bytes in code
// page 874 (Thai)".
std::string KeyDescription(unsigned codePage);
}  // namespace texts

// "Line 3 could not be converted. The text was not changed.", or for a
// character outside the ciphertext alphabet "Line 3, character 44 (a blank),
// is not a ciphertext character. The text was not changed."; for a key of
// the wrong length "The key has 60 bytes in code page 874 (Thai). The text
// was not changed.", codePage being the one in use.
std::string DescribeFailure(const CommandError& error, unsigned codePage);
// A character as a person can find it: blanks in words ("a blank", "a tab",
// "a no-break space"), printable ones by themselves and their code
// ("“é”, U+00E9"), the others (controls, marks that go with the character
// before them, invisible ones) by their code alone ("U+0E31").
std::string NameCharacter(char32_t codePoint);
// "U+00E9", "U+1F600".
std::string UPlusCode(char32_t codePoint);
// Names the first suspect line for the wrong-key question.
std::string DescribeSuspect(std::size_t line);
// The message as a box shows it: ending in a full stop.
std::string WithFullStop(std::string_view message);

// An ASCII text as an array of wider characters, made by the compiler: for a
// text that must be shown without allocating.
template <typename Char, std::size_t N>
constexpr std::array<Char, N> AsciiAs(const char (&text)[N]) {
    std::array<Char, N> wide{};
    for (std::size_t i = 0; i < N; ++i) wide[i] = static_cast<Char>(text[i]);
    return wide;
}

}  // namespace varnel::app
