#pragma once
// The logic of the window's Encrypt and Decrypt commands, free of any GUI
// toolkit so that every front end shares it and tests run without a window.
//
// A command takes the key and the whole text as bytes in the code page in
// use (codepagetable.h) and converts every line in one CBC chain that
// starts from the IV text "Plum Garden": each non-empty line becomes one line
// of radix-64 ciphertext, or back. Empty lines stay empty and do not move the
// chain. Either every line converts, or a CommandError names the key or the
// line that failed and nothing is delivered.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "commands/codepage.h"

namespace varnel::app {

inline constexpr std::string_view kIVText = "Plum Garden";

enum class CommandKind { Encrypt, Decrypt };

// Where a command failed.
class CommandError : public std::runtime_error {
public:
    static constexpr std::size_t kKey = 0;  // the key, not a line

    // message: the engine's message (without a full stop); line: 1-based, or kKey.
    CommandError(const std::string& message, std::size_t line) : std::runtime_error(message), line_(line) {}
    // A line of ciphertext that holds a character outside its alphabet:
    // character is its 1-based place in the line, codePoint the character.
    CommandError(const std::string& message, std::size_t line, std::size_t character, char32_t codePoint)
        : std::runtime_error(message), line_(line), character_(character), codePoint_(codePoint) {}
    // A key of the wrong length: keyBytes is how many bytes it has in the
    // code page in use.
    static CommandError WrongKeyLength(const std::string& message, std::size_t keyBytes) {
        CommandError error(message, kKey);
        error.keyBytes_ = keyBytes;
        return error;
    }
    std::size_t line() const noexcept { return line_; }
    bool inKey() const noexcept { return line_ == kKey; }
    // The key's bytes when its length was wrong.
    std::optional<std::size_t> keyBytes() const noexcept { return keyBytes_; }
    // 0 when the error names no character.
    std::size_t character() const noexcept { return character_; }
    char32_t codePoint() const noexcept { return codePoint_; }

private:
    std::size_t line_;
    std::size_t character_ = 0;
    char32_t codePoint_ = 0;
    std::optional<std::size_t> keyBytes_;
};

struct CommandOutcome {
    // The converted text, with the input's line breaks ("\n", "\r\n" or "\r")
    // kept as they were. After Decrypt it holds plaintext: wipe it when done.
    std::string text;
    // Decrypt only: the 1-based number of the first line that cannot be a
    // plaintext of this key, or 0. A line is suspect when its padding is not
    // well-formed, or when its bytes are not text in the code page
    // (CodePage::IsText) or hold a line break, which no line that Encrypt
    // was given can: the usual signs of a wrong key or damaged ciphertext.
    // Whatever Encrypt took comes back unquestioned. The text is then the
    // lenient result that DecryptString gives.
    std::size_t suspectLine = 0;
};

// Throws the CommandError that RunCommand gives for a key of the wrong
// length, so that a front end can report the key before it converts the text
// (RunCommand checks the key first as well).
void CheckKey(std::string_view key);

// Told how far a command has got: done of the total bytes of its text. It
// returns false to stop the command, which then throws CommandCancelled.
using CommandProgress = std::function<bool(std::size_t done, std::size_t total)>;

// How often RunCommand tells its progress: after this many lines or bytes
// since the last time, whichever comes first. Rarely enough to cost nothing
// measurable, often enough for a progress bar to move smoothly on a large text.
inline constexpr std::size_t kProgressLines = 4096;
inline constexpr std::size_t kProgressBytes = std::size_t{256} << 10;

// The command was stopped through its progress; nothing was delivered.
class CommandCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The command was cancelled"; }
};

// One command's CBC chain over a text that comes in pieces: a text too large
// to hold at once goes through piece by piece and gives exactly what
// RunCommand gives for the whole. Keys the cipher as RunCommand does (CBC,
// text output, the IV text, the key) and burns the key when it goes.
class CommandChain {
public:
    // Throws the CommandError of the key.
    CommandChain(TBlowfish& cipher, CommandKind kind, std::string_view key, const CodePage& codePage);
    ~CommandChain();
    CommandChain(const CommandChain&) = delete;
    CommandChain& operator=(const CommandChain&) = delete;

    // Converts the next piece of the text and appends the result to out,
    // which grows only through ReserveWiped. A piece holds whole lines: only
    // the last piece may end without a line break, and a piece that ends in
    // "\r" must not be followed by one that starts with "\n" (that would be
    // one "\r\n" split in two, counted as two lines). Lines are numbered
    // from the first piece on. On a CommandError or CommandCancelled, out may
    // hold part of the piece's result: the caller wipes it.
    void Convert(std::string_view piece, std::string& out, const CommandProgress& progress = {});

    // Decrypt only: what Convert gives for the piece, with the same errors,
    // suspect line and chain, but faster: the piece's lines are decoded into
    // one buffer and deciphered together in one call of the engine, as one
    // CBC chain runs through them all, rather than a few blocks at a time;
    // then each line's padding is checked and taken off as DecryptString
    // does. Tells no progress.
    void DecryptPiece(std::string_view piece, std::string& out);

    // How many lines the pieces so far held.
    std::size_t lines() const noexcept { return lines_; }
    // Decrypt only: the first suspect line so far (see CommandOutcome), or 0.
    std::size_t suspectLine() const noexcept { return suspectLine_; }

private:
    TBlowfish& cipher_;
    CommandKind kind_;
    const CodePage& codePage_;
    std::size_t lines_ = 0;
    std::size_t suspectLine_ = 0;
    std::string converted_;  // one line's result, reused

    // DecryptPiece's line: where its ciphertext was and where its deciphered
    // bytes end in decrypted_.
    struct PieceLine {
        std::string_view content;
        std::string_view lineBreak;
        std::size_t decryptedEnd;
        std::size_t plaintextLength = 0;  // once deciphered, without the padding
    };
    std::optional<CommandError> DecodePiece(std::string_view piece);
    void DeliverPiece(std::string& out);
    void DeliverInPlace(std::string& out);
    std::vector<PieceLine> pieceLines_;
    std::string decrypted_;  // a piece's ciphertext, then its plaintext; reused
};

// The exact length of what Encrypt makes of text, so that a result can be
// allocated once.
std::size_t EncryptedLength(std::string_view text);

// Runs one command on key and text, bytes in codePage. Sets the cipher up
// for the window's commands (CBC, text output, the IV text, the key) and
// burns the key on every way out. Tells progress while it works (an empty progress
// tells nothing). Throws CommandError, or CommandCancelled when progress
// says stop.
CommandOutcome RunCommand(TBlowfish& cipher, CommandKind kind, std::string_view key, std::string_view text,
                          const CodePage& codePage, const CommandProgress& progress = {});

}  // namespace varnel::app
