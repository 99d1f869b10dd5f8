// Fuzz target: the Decrypt command logic (RunCommand) on any text with any
// key, as the window runs it, without a window.
//
// Either every line converts -- each non-empty line decrypted in one chain
// from the IV text, empty lines and line breaks kept -- or the CommandError
// names the key or a line of the text that really fails, with the engine's
// message. The caller's text and key are never touched, and the key schedule
// is burnt on every way out. Some inputs first run Encrypt on the text, so
// that the Decrypt that follows meets real ciphertext and must give the text
// back; among them texts typed into the window, converted to the code page as
// the window converts them: whatever Encrypt takes, Decrypt must give back
// byte for byte without asking whether the key is wrong.

#include <FuzzedDataProvider.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace varnel;
using varnel::app::CommandError;
using varnel::app::CommandKind;
using varnel::app::CommandOutcome;

struct Line {
    std::string content;
    std::string lineBreak;  // "\n", "\r\n", "\r", or "" after the last line
};

// Splits a text into lines, one character at a time. A break at the very end
// starts no further line.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    Line current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            current.content += c;
            continue;
        }
        current.lineBreak = c;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') current.lineBreak += text[++i];
        lines.push_back(std::move(current));
        current = Line{};
    }
    if (!current.content.empty()) lines.push_back(std::move(current));
    return lines;
}

// What the command must deliver: the text, or the failing line (1-based,
// CommandError::kKey for the key) and the engine's message.
struct Expected {
    bool fails = false;
    std::size_t failingLine = 0;
    std::string message;
    std::string text;
    std::size_t suspectLine = 0;
};

bool ValidKeyLength(std::string_view key) { return !key.empty() && key.size() <= TBlowfish::kMaxKeyBytes; }

const qt::QtCodePage& CodePage() {
    static const qt::QtCodePage codePage(874);
    return codePage;
}

// What a decrypted line must be to go unquestioned: text in the code page,
// with no line break inside (no line that Encrypt was given has one).
bool CouldBeALine(std::string_view bytes) {
    return bytes.find_first_of("\r\n") == std::string_view::npos && CodePage().IsText(bytes);
}

// The commands worked out line by line with a component of their own, keyed
// once for all the commands on one key (the key schedule is the slow part).
class LineByLine {
public:
    explicit LineByLine(std::string_view key) : keyValid_(ValidKeyLength(key)) {
        cipher_.SetCipherMode(TCipherMode::CBC);
        if (keyValid_) cipher_.SetKey(key);
    }

    Expected Expect(CommandKind kind, std::string_view text) {
        if (!keyValid_) return {true, CommandError::kKey, messages::kKeyLength, {}, 0};
        cipher_.SetIV(app::kIVText);
        Expected expected;
        const std::vector<Line> lines = SplitLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string converted;
            try {
                if (kind == CommandKind::Encrypt) {
                    cipher_.EncryptString(lines[i].content, converted);
                } else {
                    const bool wellPadded = cipher_.DecryptStringChecked(lines[i].content, converted);
                    if (expected.suspectLine == 0 && !(wellPadded && CouldBeALine(converted)))
                        expected.suspectLine = i + 1;
                }
            } catch (const Exception& e) {
                VARNEL_FUZZ_CHECK(!lines[i].content.empty());
                return {true, i + 1, e.what(), {}, 0};
            }
            expected.text += converted + lines[i].lineBreak;
        }
        return expected;
    }

private:
    bool keyValid_;
    TBlowfish cipher_;
};

// Runs the command on a copy of text in a buffer of its own, exactly as long
// as the text, and checks that the command left the buffer and the key as
// they were. Returns the outcome, or puts the error in failure.
CommandOutcome Run(CommandKind kind, std::string_view key, std::string_view text,
                   std::optional<CommandError>& failure) {
    const auto buffer = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), buffer.get());
    const std::string_view view(buffer.get(), text.size());
    const std::string keyCopy(key);

    TBlowfish cipher;
    cipher.SetCipherMode(TCipherMode::CBC);
    CommandOutcome outcome;
    try {
        outcome = app::RunCommand(cipher, kind, keyCopy, view, CodePage());
    } catch (const CommandError& e) {
        failure.emplace(e);
    }
    VARNEL_FUZZ_CHECK(view == text);
    VARNEL_FUZZ_CHECK(keyCopy == key);
    VARNEL_FUZZ_CHECK(!cipher.KeySet());
    return outcome;
}

// Runs the command and holds it against the line-by-line expectation.
// Returns the outcome (empty on failure).
CommandOutcome CheckCommand(CommandKind kind, std::string_view key, std::string_view text, LineByLine& lineByLine) {
    const Expected expected = lineByLine.Expect(kind, text);
    std::optional<CommandError> failure;
    CommandOutcome outcome = Run(kind, key, text, failure);
    VARNEL_FUZZ_CHECK(expected.fails == failure.has_value());
    if (failure) {
        VARNEL_FUZZ_CHECK(failure->line() == expected.failingLine);
        VARNEL_FUZZ_CHECK(failure->what() == expected.message);
        return {};
    }
    VARNEL_FUZZ_CHECK(outcome.text == expected.text);
    VARNEL_FUZZ_CHECK(outcome.suspectLine == expected.suspectLine);
    return outcome;
}

// CheckKey, which front ends call before they touch the text, agrees with
// RunCommand on the key.
void CheckKeyCheck(std::string_view key) {
    try {
        app::CheckKey(key);
        VARNEL_FUZZ_CHECK(ValidKeyLength(key));
    } catch (const CommandError& e) {
        VARNEL_FUZZ_CHECK(!ValidKeyLength(key));
        VARNEL_FUZZ_CHECK(e.inKey() && std::string_view(e.what()) == messages::kKeyLength);
    }
}

// The first non-empty line that is not text in the code page, or 0.
std::size_t FirstLineNotText(std::string_view text) {
    const std::vector<Line> lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!CodePage().IsText(lines[i].content)) return i + 1;
    return 0;
}

// UTF-16 text as the window holds it: two bytes a code unit, any unit,
// lone surrogates included.
QString AsUtf16(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size() / 2), QChar());
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                              static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return text;
}

// The window's conversion of a text to the code page, or nothing where it
// refuses the text.
std::optional<std::string> WindowBytes(std::string_view utf16) {
    const QString text = AsUtf16(utf16);
    std::string bytes;
    const std::u16string_view units(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
    if (CodePage().Encode(units, bytes)) return std::nullopt;
    return bytes;
}

enum class Mode { Decrypt, EncryptBytes, EncryptWindowText };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const Mode mode = provider.PickValueInArray({Mode::Decrypt, Mode::EncryptBytes, Mode::EncryptWindowText});
    std::string key = provider.ConsumeRandomLengthString(64);
    std::string text = provider.ConsumeRemainingBytesAsString();
    if (mode == Mode::EncryptWindowText) {
        const auto keyBytes = WindowBytes(key);
        const auto textBytes = WindowBytes(text);
        if (!keyBytes || !textBytes) return 0;  // refused before any command runs
        key = *keyBytes;
        text = *textBytes;
    }
    CheckKeyCheck(key);
    LineByLine lineByLine(key);
    if (mode == Mode::Decrypt) {
        CheckCommand(CommandKind::Decrypt, key, text, lineByLine);
        return 0;
    }
    const std::string ciphertext = CheckCommand(CommandKind::Encrypt, key, text, lineByLine).text;
    if (!ValidKeyLength(key)) return 0;
    const CommandOutcome decrypted = CheckCommand(CommandKind::Decrypt, key, ciphertext, lineByLine);
    VARNEL_FUZZ_CHECK(decrypted.text == text);
    // Real ciphertext is always well padded: only the bytes can make a line
    // suspect, and never those of a text that the window gave Encrypt.
    VARNEL_FUZZ_CHECK(decrypted.suspectLine == FirstLineNotText(text));
    if (mode == Mode::EncryptWindowText) VARNEL_FUZZ_CHECK(decrypted.suspectLine == 0);
    return 0;
}
