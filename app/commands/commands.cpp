#include "commands/commands.h"

#include <cstdio>

#include "commands/codepagetable.h"
#include "commands/lines.h"

namespace varnel::app {
namespace {

using TextLine = Line<char>;

// Whether a decrypted line can be what Encrypt was given: text in the code
// page, and no line break inside, as lines are split at every break.
bool CouldBePlaintext(std::string_view bytes, const CodePage& codePage) noexcept {
    return FindLineBreak(bytes) == bytes.size() && codePage.IsText(bytes);
}

// The error for a line of ciphertext that holds a character outside the
// alphabet: where it is, counted in characters, and which it is. Every
// character before it is one of the alphabet's, which are single bytes in
// any code page, so the first byte outside the alphabet starts a character.
CommandError InvalidCharacterError(const Exception& error, std::size_t number, std::string_view line,
                                   const CodePage& codePage) {
    const std::size_t at = line.find_first_not_of(Base64Alphabet);
    if (at == std::string_view::npos) return CommandError(error.what(), number);
    const std::u32string before = codePage.Characters(line.substr(0, at));
    const std::u32string from = codePage.Characters(line.substr(at));
    return CommandError(error.what(), number, before.size() + 1, from.empty() ? U'\uFFFD' : from.front());
}

// Tells a command's progress every kProgressLines lines or kProgressBytes
// bytes, and stops the command when the progress says so.
class ProgressCounter {
public:
    ProgressCounter(const CommandProgress& progress, std::size_t total) noexcept : progress_(progress), total_(total) {}

    // Called before each line with the bytes done so far.
    void Count(std::size_t done) {
        if (!progress_ || (++lines_ < kProgressLines && done - reported_ < kProgressBytes)) return;
        lines_ = 0;
        reported_ = done;
        if (!progress_(done, total_)) throw CommandCancelled();
    }

private:
    const CommandProgress& progress_;
    std::size_t total_;
    std::size_t lines_ = 0;
    std::size_t reported_ = 0;
};

// Appends bytes to out, which grows only through ReserveWiped: a result
// that grows leaves no copy of itself behind.
void AppendWiped(std::string& out, std::string_view bytes) {
    if (out.size() + bytes.size() > out.capacity()) ReserveWiped(out, out.size() + bytes.size());
    out.append(bytes);
}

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
    if (codePoint > 0x10FFFF || (codePoint & 0xFFFE) == 0xFFFE) return false;
    for (const Range& range : kNotPrintable)
        if (codePoint >= range.first && codePoint <= range.last) return false;
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void CheckKey(std::string_view key) {
    if (key.empty() || key.size() > TBlowfish::kMaxKeyBytes)
        throw CommandError::WrongKeyLength(messages::kKeyLength, key.size());
}

std::size_t EncryptedLength(std::string_view text) {
    std::size_t length = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const TextLine line = TakeLine(rest);
        if (!line.content.empty()) length += EncodedBase64Length((line.content.size() / 8 + 1) * 8);
        length += line.lineBreak.size();
    }
    return length;
}

CommandChain::CommandChain(TBlowfish& cipher, CommandKind kind, std::string_view key, const CodePage& codePage)
    : cipher_(cipher), kind_(kind), codePage_(codePage) {
    ScopeGuard burn([&cipher]() noexcept { cipher.Burn(); });
    cipher.SetCipherMode(TCipherMode::CBC);
    cipher.SetStringMode(TStringMode::smEncode);
    cipher.SetIV(kIVText);
    CheckKey(key);
    try {
        cipher.SetKey(key);
    } catch (const Exception& e) {
        throw CommandError(e.what(), CommandError::kKey);
    }
    burn.Dismiss();
}

CommandChain::~CommandChain() {
    cipher_.Burn();
    WipeString(converted_);
    WipeString(decrypted_);
}

void CommandChain::Convert(std::string_view piece, std::string& out, const CommandProgress& progress) {
    ProgressCounter counter(progress, piece.size());
    for (std::string_view rest = piece; !rest.empty();) {
        counter.Count(piece.size() - rest.size());
        const TextLine line = TakeLine(rest);
        ++lines_;
        if (!line.content.empty()) {
            try {
                if (kind_ == CommandKind::Encrypt) {
                    cipher_.EncryptString(line.content, converted_);
                } else {
                    const bool padded = cipher_.DecryptStringChecked(line.content, converted_);
                    if (suspectLine_ == 0 && !(padded && CouldBePlaintext(converted_, codePage_)))
                        suspectLine_ = lines_;
                }
            } catch (const EConvertError& e) {
                throw InvalidCharacterError(e, lines_, line.content, codePage_);
            } catch (const Exception& e) {
                throw CommandError(e.what(), lines_);
            }
            AppendWiped(out, converted_);
        }
        AppendWiped(out, line.lineBreak);
    }
}

void CommandChain::DecryptPiece(std::string_view piece, std::string& out) {
    const std::optional<CommandError> failure = DecodePiece(piece);
    // The lines before a failed one are deciphered all the same, so that the
    // chain and the suspect line end where Convert leaves them.
    DeliverPiece(out);
    if (failure) {
        ++lines_;
        throw *failure;
    }
}

// Decodes the piece's lines one after another into decrypted_, up to the
// first line that is no ciphertext, whose error it gives.
std::optional<CommandError> CommandChain::DecodePiece(std::string_view piece) {
    pieceLines_.clear();
    // Radix-64 text never decodes to more bytes than it has characters.
    if (decrypted_.size() < piece.size()) ResizeWiped(decrypted_, piece.size());
    std::size_t end = 0;
    for (std::string_view rest = piece; !rest.empty();) {
        const TextLine line = TakeLine(rest);
        if (!line.content.empty()) {
            const std::size_t number = lines_ + pieceLines_.size() + 1;
            try {
                DecodeBase64To(line.content, decrypted_.data() + end);
            } catch (const EConvertError& e) {
                return InvalidCharacterError(e, number, line.content, codePage_);
            }
            // As DecryptString judges the decoded bytes.
            const std::size_t length = DecodedBase64Length(line.content.size());
            if (length < 8) return CommandError(messages::kTooShort, number);
            if (length % 8 != 0) return CommandError(messages::kPartialBlock, number);
            end += length;
        }
        pieceLines_.push_back({line.content, line.lineBreak, end});
    }
    return std::nullopt;
}

// Deciphers what DecodePiece decoded in one call and appends each line's
// plaintext, its padding taken off, with its line break to out.
void CommandChain::DeliverPiece(std::string& out) {
    if (pieceLines_.empty()) return;
    const std::size_t deciphered = pieceLines_.back().decryptedEnd;
    try {
        cipher_.DecryptBlocksInPlace(decrypted_.data(), deciphered);
    } catch (const Exception& e) {
        throw CommandError(e.what(), lines_ + 1);
    }
    // Each line loses at least one byte of padding and gains at most two of
    // its break: room for all at once.
    ReserveWiped(out, out.size() + deciphered + 2 * pieceLines_.size());
    std::size_t start = 0;
    for (const PieceLine& line : pieceLines_) {
        ++lines_;
        if (!line.content.empty()) {
            const std::string_view bytes(decrypted_.data() + start, line.decryptedEnd - start);
            const TPadding padding = FindPadding(bytes);
            const std::string_view plaintext = bytes.substr(0, bytes.size() - padding.length);
            if (suspectLine_ == 0 && !(padding.wellFormed && CouldBePlaintext(plaintext, codePage_)))
                suspectLine_ = lines_;
            out.append(plaintext);
            start = line.decryptedEnd;
        }
        out.append(line.lineBreak);
    }
}

CommandOutcome RunCommand(TBlowfish& cipher, CommandKind kind, std::string_view key, std::string_view text,
                          const CodePage& codePage, const CommandProgress& progress) {
    CommandChain chain(cipher, kind, key, codePage);
    CommandOutcome outcome;
    ScopeGuard wipeOnError([&outcome]() noexcept { WipeString(outcome.text); });
    outcome.text.reserve(kind == CommandKind::Encrypt ? EncryptedLength(text) : text.size());
    chain.Convert(text, outcome.text, progress);
    outcome.suspectLine = chain.suspectLine();
    wipeOnError.Dismiss();
    return outcome;
}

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
    if (error.inKey()) return "The key could not be used. The text was not changed.";
    const std::string line = "Line " + std::to_string(error.line());
    if (error.character() == 0) return line + " could not be converted. The text was not changed.";
    return line + ", character " + std::to_string(error.character()) + " (" + NameCharacter(error.codePoint()) +
           "), is not a ciphertext character. The text was not changed.";
}

std::string NameCharacter(char32_t codePoint) {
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
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
}

std::string DescribeSuspect(std::size_t line) {
    return "Line " + std::to_string(line) +
           " does not decrypt to text with this key. Decrypting anyway may replace the text with "
           "meaningless characters.";
}

}  // namespace varnel::app
