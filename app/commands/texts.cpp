/*
 * Builds the sentences shown to users from numbers, code points and error objects. DescribeFailure
 * chooses its sentence by how much the error knows, and hands a refused character to
 * NameCharacter. That prints the character itself only if IsPrintable allows it, and otherwise
 * gives just its UPlusCode. The functions share no changing state, so they can be called in any
 * order.
 */
#include "commands/texts.h"

#include <cstdio>

#include "cipher/blowfish.h"
#include "commands/codepagetable.h"
#include "commands/commands.h"
#include "commands/textfiles.h"

namespace varnel::app {
namespace {

// Both ends belong to the range, so a single character has first equal to last.
struct Range {
    char32_t first, last;
};

// Characters that show nothing by themselves, or nothing that a person could
// tell apart or find: controls, marks drawn on the character before them,
// blanks other than the ordinary one, invisible formatting, private use,
// halves of pairs, and the replacement character of a byte that was none.
constexpr Range kNotPrintable[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F},   {0x0483, 0x0489},    {0x0591, 0x05C7},
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},    {0x1680, 0x1680},
    {0x180B, 0x180E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x2000, 0x200F},   {0x2028, 0x202F},    {0x205F, 0x206F},
    {0x20D0, 0x20FF}, {0x3000, 0x3000}, {0xD800, 0xDFFF}, {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFF}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

bool IsPrintable(char32_t codePoint) noexcept {
    // The last two code points of each plane are noncharacters. The mask drops the plane and the
    // lowest bit, so U+1FFFE and U+1FFFF both give 0xFFFE without an entry in the table.
    if (codePoint > 0x10FFFF || (codePoint & 0xFFFE) == 0xFFFE) return false;
    for (const Range& range : kNotPrintable)
        if (codePoint >= range.first && codePoint <= range.last) return false;
    return true;
}

// Does not check c: surrogates and values above 0x10FFFF would be encoded into malformed UTF-8.
// NameCharacter calls it only after IsPrintable has ruled both out.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // U+1F600 gives F0 9F 98 80: three bits in the first byte, then six in each of the others.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string texts::Unencodable(unsigned codePage) {
    return "The text contains a character that " + DescribeCodePage(codePage) + " cannot represent";
}

std::string texts::UnencodableKey(unsigned codePage) {
    return "The key contains a character that " + DescribeCodePage(codePage) + " cannot represent";
}

std::string DescribeFailure(const CommandError& error, unsigned codePage) {
    if (const std::optional<std::size_t> bytes = error.keyBytes())
        return "The key has " + std::to_string(*bytes) + (*bytes == 1 ? " byte in " : " bytes in ") +
               DescribeCodePage(codePage) + ". The text was not changed.";
    // Key errors must return before the line is read: EncodeKey passes kKey where EncodeText
    // passes a line number.
    if (error.inKey()) return "The key could not be used. The text was not changed.";
    const std::string line = "Line " + std::to_string(error.line());
    // Character 0 means that the failure is known only by its line, so there is no code point to
    // name.
    if (error.character() == 0) return line + " could not be converted. The text was not changed.";
    return line + ", character " + std::to_string(error.character()) + " (" + NameCharacter(error.codePoint()) +
           "), is not a ciphertext character. The text was not changed.";
}

std::string NameCharacter(char32_t codePoint) {
    // The ordinary blank and the no-break space would pass IsPrintable and show as nothing between
    // the quotes; a tab would appear only as its code.
    switch (codePoint) {
    case U' ':
        return "a blank";
    case U'\t':
        return "a tab";
    case U'\u00A0':
        return "a no-break space";
    default:
        if (!IsPrintable(codePoint)) return UPlusCode(codePoint);
        std::string name = "\u201C";
        AppendUtf8(name, codePoint);
        return name + "\u201D, " + UPlusCode(codePoint);
    }
}

std::string UPlusCode(char32_t codePoint) {
    // "U+", at most eight hex digits of a 32-bit value and the final NUL take 11 bytes. %04X pads
    // short codes and cuts none.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
}

std::string DescribeSuspect(std::size_t line) {
    return "Line " + std::to_string(line) +
           " does not decrypt to text with this key. Decrypting anyway may replace the text with "
           "meaningless characters.";
}

std::string texts::TextFileMessage(TextFileFault fault, std::string_view fileName) {
    std::string message = "\u201C" + std::string(fileName) + "\u201D";
    switch (fault) {
    case TextFileFault::kNotOpened:
        return message + " could not be opened.";
    case TextFileFault::kNotAFile:
        return message + " is not a file.";
    case TextFileFault::kTooLarge:
        // Undoes the shift in the constant's definition, so the sentence says 256 and follows the
        // limit if it changes.
        return message + " is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB.";
    case TextFileFault::kNotUtf8Text:
        return message + " is not UTF-8 text.";
    case TextFileFault::kNotSaved:
        return message + " could not be saved.";
    }
    // Reached only by a value that is none of the enumerators. Without a default in the switch,
    // compilers can warn when a new fault has no sentence.
    return message + " could not be opened.";
}

std::string texts::KeyDescription(unsigned codePage) {
    return "The key: 1 to " + std::to_string(TBlowfish::kMaxKeyBytes) + " bytes in " + DescribeCodePage(codePage);
}

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    // The empty test comes first because back() is undefined on an empty string; an empty message
    // becomes a lone full stop.
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

}  // namespace varnel::app
