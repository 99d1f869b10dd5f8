#include "commands/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/codepagetable.h"
#include "commands/lines.h"

namespace varnel::app {
namespace {

using TextLine = Line<char>;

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
            // Encrypted into an empty out, with room for its break, a line's
            // ciphertext goes there straight: a long line's is not held twice.
            const bool straight = kind_ == CommandKind::Encrypt && out.empty();
            if (straight) {
                const std::size_t room = EncodedBase64Length((line.content.size() / 8 + 1) * 8) + line.lineBreak.size();
                if (out.capacity() < room) ReserveWiped(out, room);
            }
            std::string& result = straight ? out : converted_;
            try {
                if (kind_ == CommandKind::Encrypt) {
                    cipher_.EncryptString(line.content, result);
                } else {
                    const bool padded = cipher_.DecryptStringChecked(line.content, result);
                    if (suspectLine_ == 0 && !(padded && codePage_.IsLineText(result))) suspectLine_ = lines_;
                }
            } catch (const EConvertError& e) {
                throw InvalidCharacterError(e, lines_, line.content, codePage_);
            } catch (const Exception& e) {
                throw CommandError(e.what(), lines_);
            }
            if (!straight) AppendWiped(out, converted_);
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
// first line that is no ciphertext, whose error it gives. A line's
// characters are decoded up to the first outside the alphabet, which is
// its break or the end of the piece when the line is ciphertext: the lines
// are split as they are decoded, in one pass.
std::optional<CommandError> CommandChain::DecodePiece(std::string_view piece) {
    pieceLines_.clear();
    // Each run of radix-64 characters decodes to three bytes for four of
    // them at most, and the line breaks between runs to none.
    const std::size_t room = DecodedBase64Length(piece.size());
    if (decrypted_.size() < room) ResizeWiped(decrypted_, room);
    std::size_t end = 0;
    for (std::string_view rest = piece; !rest.empty();) {
        const std::size_t run = DecodeBase64Run(rest, decrypted_.data() + end);
        const std::size_t number = lines_ + pieceLines_.size() + 1;
        if (run < rest.size() && rest[run] != '\r' && rest[run] != '\n')
            return InvalidCharacterError(EConvertError(messages::kInvalidCharacter), number, TakeLine(rest).content,
                                         codePage_);
        const TextLine line = TakeLineEndingAt(rest, run);
        if (!line.content.empty()) {
            // As DecryptString judges the decoded bytes.
            const std::size_t length = DecodedBase64Length(line.content.size());
            if (length < 8) return CommandError(messages::kTooShort, number);
            if (length % 8 != 0) return CommandError(messages::kPartialBlock, number);
            end += length;
        }
        pieceLines_.push_back({line.content, line.lineBreak, end, 0});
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
    // Each line's plaintext and whether the lines can be laid out in place:
    // so they can where each line's plaintext and break end before the next
    // line's bytes start, as they do when each break is no longer than the
    // padding before it ("\n" after a line of plaintext, of 1 to 8 bytes of
    // padding).
    bool inPlace = out.empty();
    std::size_t start = 0;
    std::size_t written = 0;
    for (std::size_t index = 0; index < pieceLines_.size(); ++index) {
        PieceLine& line = pieceLines_[index];
        line.plaintextLength = 0;
        if (!line.content.empty()) {
            const std::string_view bytes(decrypted_.data() + start, line.decryptedEnd - start);
            const TPadding padding = FindPadding(bytes);
            line.plaintextLength = bytes.size() - padding.length;
            if (suspectLine_ == 0 &&
                !(padding.wellFormed && codePage_.IsLineText(bytes.substr(0, line.plaintextLength))))
                suspectLine_ = lines_ + index + 1;
            start = line.decryptedEnd;
        }
        written += line.plaintextLength + line.lineBreak.size();
        inPlace = inPlace && written <= start;
    }
    lines_ += pieceLines_.size();
    if (inPlace) return DeliverInPlace(out);
    // Each line loses at least one byte of padding and gains at most two of
    // its break: room for all at once.
    ReserveWiped(out, out.size() + deciphered + 2 * pieceLines_.size());
    start = 0;
    for (const PieceLine& line : pieceLines_) {
        if (!line.content.empty()) {
            out.append(decrypted_.data() + start, line.plaintextLength);
            start = line.decryptedEnd;
        }
        out.append(line.lineBreak);
    }
}

// The lines' plaintext and breaks moved up in decrypted_, which then becomes
// out: a long line's plaintext is not held twice. out's storage, empty, is
// decrypted_'s for the next piece.
void CommandChain::DeliverInPlace(std::string& out) {
    char* const bytes = decrypted_.data();
    std::size_t at = 0;
    std::size_t start = 0;
    for (const PieceLine& line : pieceLines_) {
        if (!line.content.empty()) {
            std::memmove(bytes + at, bytes + start, line.plaintextLength);
            at += line.plaintextLength;
            start = line.decryptedEnd;
        }
        std::copy(line.lineBreak.begin(), line.lineBreak.end(), bytes + at);
        at += line.lineBreak.size();
    }
    decrypted_.resize(at);
    out.swap(decrypted_);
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

}  // namespace varnel::app
