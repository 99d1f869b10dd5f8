#include "commands.h"

#include <cstdio>

namespace varnel::app {
namespace {

// Wipes a string that held plaintext however the command ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& s) noexcept : s_(s) {}
    ~WipeOnExit() { WipeString(s_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& s_;
};

// One line of a text and the line break after it ("" after the last line).
struct Line {
    std::string_view content;
    std::string_view lineBreak;
};

// Splits off the first line of rest at "\n", "\r\n" or "\r".
Line TakeLine(std::string_view& rest) noexcept {
    const std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        Line line{rest, {}};
        rest = {};
        return line;
    }
    const std::size_t breakLength = (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
    Line line{rest.substr(0, end), rest.substr(end, breakLength)};
    rest.remove_prefix(end + breakLength);
    return line;
}

// The exact length of the ciphertext text, so the result is allocated once.
std::size_t EncryptedLength(std::string_view text) {
    std::size_t length = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const Line line = TakeLine(rest);
        if (!line.content.empty())
            length += EncodedBase64Length((line.content.size() / 8 + 1) * 8);
        length += line.lineBreak.size();
    }
    return length;
}

// Whether a decrypted line can be what Encrypt was given: text in the code
// page, and no line break inside, as lines are split at every break.
bool CouldBePlaintext(std::string_view bytes, const CodePage& codePage) noexcept {
    return bytes.find_first_of("\r\n") == std::string_view::npos && codePage.IsText(bytes);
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
    ProgressCounter(const CommandProgress& progress, std::size_t total) noexcept
        : progress_(progress), total_(total) {}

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

}  // namespace

void CheckKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes) throw CommandError(messages::kKeyLength, CommandError::kKey);
}

CommandOutcome RunCommand(TBlowfish& cipher, CommandKind kind, std::string_view key, std::string_view text,
                          const CodePage& codePage, const CommandProgress& progress) {
    BurnOnExit burn(cipher);
    cipher.SetIV(kIVText);
    try {
        cipher.SetKey(key);
    } catch (const Exception& e) {
        throw CommandError(e.what(), CommandError::kKey);
    }

    CommandOutcome outcome;
    WipeOnExit wipeOnError(outcome.text);  // disarmed by the move at the end
    outcome.text.reserve(kind == CommandKind::Encrypt ? EncryptedLength(text) : text.size());
    std::string converted;
    WipeOnExit wipeConverted(converted);

    ProgressCounter counter(progress, text.size());
    std::size_t number = 0;
    for (std::string_view rest = text; !rest.empty();) {
        counter.Count(text.size() - rest.size());
        const Line line = TakeLine(rest);
        ++number;
        if (!line.content.empty()) {
            try {
                if (kind == CommandKind::Encrypt) {
                    cipher.EncryptString(line.content, converted);
                } else {
                    const bool padded = cipher.DecryptStringChecked(line.content, converted);
                    if (outcome.suspectLine == 0 && !(padded && CouldBePlaintext(converted, codePage)))
                        outcome.suspectLine = number;
                }
            } catch (const EConvertError& e) {
                throw InvalidCharacterError(e, number, line.content, codePage);
            } catch (const Exception& e) {
                throw CommandError(e.what(), number);
            }
            outcome.text += converted;
        }
        outcome.text += line.lineBreak;
    }
    CommandOutcome result = std::move(outcome);
    return result;
}

std::string DescribeFailure(const CommandError& error) {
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
    default: {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
        return name;
    }
    }
}

std::string DescribeSuspect(std::size_t line) {
    return "Line " + std::to_string(line) +
           " does not decrypt to text with this key. Decrypting anyway may replace the text with "
           "meaningless characters.";
}

}  // namespace varnel::app
