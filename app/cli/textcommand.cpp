#include "cli/textcommand.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cipher/blowfish.h"
#include "cli/opencodepage.h"
#include "cli/directcodepage.h"
#include "cli/failure.h"
#include "cli/files.h"
#include "cli/keysource.h"
#include "cli/progressline.h"
#include "cli/unicode.h"
#include "cli/visiblecontrols.h"
#include "commands/commands.h"
#include "commands/lines.h"
#include "commands/textbytes.h"
#include "commands/texts.h"

namespace varnel::cli {
namespace {

using app::CommandError;
using app::CommandKind;

// "notes.txt: line 3, character 44 (a blank): <what>: <message>"; what
// says in the program's words what the engine's message is about.
Failure LineFailure(const std::string& name, const CommandError& error, std::string_view what = {}) {
    std::string where = name + ": line " + std::to_string(error.line());
    if (error.character() != 0)
        where +=
            ", character " + std::to_string(error.character()) + " (" + app::NameCharacter(error.codePoint()) + ")";
    return Failure(ExitStatus::kLine, where + ": " + std::string(what) + error.what());
}

// The bytes of the UTF-8 character that lead starts; 1 for a byte that
// starts none, which the converter then refuses.
std::size_t Utf8Length(char lead) noexcept {
    const auto byte = static_cast<unsigned char>(lead);
    return byte >= 0xF0 && byte <= 0xF7 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// Where the first byte of utf8 that is not UTF-8 lies: "line 2, character
// 3", the line counted from firstLine, the character (code point) within
// it. Looked for only once the whole piece has failed; each character
// judged by the platform's converter, as the piece was.
std::string FirstPlaceNotUtf8(std::string_view utf8, std::size_t firstLine) {
    std::u16string wide;
    const ScopeGuard wipe([&wide]() noexcept { WipeString(wide); });
    for (std::size_t number = firstLine; !utf8.empty(); ++number) {
        const std::string_view line = app::TakeLine(utf8).content;
        if (Utf8ToUtf16(line, wide)) continue;
        std::size_t character = 1;
        for (std::size_t at = 0; at < line.size(); ++character) {
            const std::size_t length = Utf8Length(line[at]);
            if (at + length > line.size() || !Utf8ToUtf16(line.substr(at, length), wide)) break;
            at += length;
        }
        return "line " + std::to_string(number) + ", character " + std::to_string(character);
    }
    return "line " + std::to_string(firstLine);
}

// Why a text is not UTF-8, where that can be told: a file that Windows
// calls "Unicode" is UTF-16.
std::string NotUtf8(std::string_view piece, std::size_t firstLine) {
    if (firstLine == 1 && StartsAsUtf16(piece))
        return "not UTF-8 but UTF-16 text (iconv -f UTF-16 -t UTF-8 converts it)";
    return "not UTF-8 text (--raw takes bytes as they are)";
}

// The characters (code points) of UTF-16 text: a surrogate pair is one.
std::size_t CodePoints(std::u16string_view text) noexcept {
    std::size_t count = 0;
    for (const char16_t unit : text) count += unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 1;
    return count;
}

// In blocks of 64 bytes, each read as eight words whose top bits are
// tested together, up to the first block that holds a byte above 0x7F: a
// text in another script rarely has a block without one, and is not read
// through to its end only to be read again by its conversion. (A loop over
// the bytes took a tenth of the time of decrypting, as ciphertext is ASCII
// to its end.)
bool IsAscii(std::string_view bytes) noexcept {
    constexpr std::uint64_t kTops = 0x8080808080808080u;
    constexpr std::size_t kBlock = 64;
    std::size_t at = 0;
    for (; at + kBlock <= bytes.size(); at += kBlock) {
        std::uint64_t words[kBlock / 8];
        std::memcpy(words, bytes.data() + at, kBlock);
        std::uint64_t any = 0;
        for (const std::uint64_t word : words) any |= word;
        if ((any & kTops) != 0) return false;
    }
    unsigned char any = 0;
    for (; at < bytes.size(); ++at) any |= static_cast<unsigned char>(bytes[at]);
    return any < 0x80;
}

// Gives buffer at least size bytes. Its size only grows: the bytes that a
// piece writes are as many as the piece needs, and shrinking a string would
// make the next piece fill it with zeros again.
void GrowWiped(std::string& buffer, std::size_t size) {
    if (buffer.size() < size) ResizeWiped(buffer, size);
}

// The buffers that one piece passes through, reused from piece to piece and
// wiped at the end: they hold the text.
struct PieceBuffers {
    std::u16string wide;
    std::string bytes;
    std::string result;
    std::string utf8;
    ~PieceBuffers() {
        WipeString(wide);
        WipeString(bytes);
        WipeString(result);
        WipeString(utf8);
    }
};

class TextCommand {
public:
    TextCommand(const Options& options, const app::ConvertingCodePage& codePage, const DirectCodePage* direct,
                InputFile& input)
        : options_(options), codePage_(codePage), direct_(direct), input_(input) {}

    // Converts the whole input in one chain; nothing goes to output unless
    // every line converts.
    void Run(app::CommandChain& chain, Output& output) {
        const bool encrypt = options_.kind == CommandKind::Encrypt;
        ProgressLine progress(encrypt ? "encrypting" : "decrypting", input_.Size());
        LineReader reader(input_, kPieceBytes);
        // The first piece starts the file, and with it the file's signature.
        std::string_view piece = reader.Next();
        if (!options_.raw) piece = WithoutUtf8Signature(piece);
        for (; !piece.empty(); piece = reader.Next()) {
            buffers_.result.clear();
            try {
                if (encrypt)
                    chain.Convert(CipherBytes(piece, chain.lines() + 1), buffers_.result);
                else
                    chain.DecryptPiece(CipherBytes(piece, chain.lines() + 1), buffers_.result);
            } catch (const CommandError& e) {
                throw LineFailure(input_.name(), e, encrypt ? "" : "not radix-64 ciphertext: ");
            }
            if (!encrypt && chain.suspectLine() != 0 && !options_.force) throw SuspectFailure(chain.suspectLine());
            output.Write(Delivered(encrypt));
            progress.Show(reader.done());
        }
        input_.Close();
        // The output may go to the same terminal: it starts on a clean line.
        progress.Clear();
        output.Commit();
    }

private:
    // The piece as the cipher takes it: its bytes with --raw, else its
    // UTF-8 converted to the code page as the window converts its text.
    std::string_view CipherBytes(std::string_view piece, std::size_t firstLine) {
        // ASCII is the same bytes in UTF-8 and in every code page offered:
        // ciphertext, and much plain text, needs no conversion.
        if (options_.raw || IsAscii(piece)) return piece;
        if (direct_) {
            GrowWiped(buffers_.bytes, piece.size());
            if (const auto length = direct_->Encode(piece, buffers_.bytes.data()))
                return std::string_view(buffers_.bytes).substr(0, *length);
        }
        // The platform's way, which also finds what failed the direct one.
        if (!Utf8ToUtf16(piece, buffers_.wide))
            throw Failure(ExitStatus::kLine, input_.name() + ": " + FirstPlaceNotUtf8(piece, firstLine) + ": " +
                                                 NotUtf8(piece, firstLine));
        try {
            app::EncodeText(codePage_, buffers_.wide, buffers_.bytes, firstLine);
        } catch (const CommandError& e) {
            throw UnencodableFailure(e, firstLine);
        }
        return buffers_.bytes;
    }

    // The engine names the line of the first character that the code page
    // cannot represent; its place in the line is found again in that line.
    Failure UnencodableFailure(const CommandError& error, std::size_t firstLine) {
        std::u16string_view rest = buffers_.wide;
        for (std::size_t number = firstLine; number < error.line() && !rest.empty(); ++number) app::TakeLine(rest);
        const std::u16string_view line = app::TakeLine(rest).content;
        std::string where = input_.name() + ": line " + std::to_string(error.line());
        if (const auto at = codePage_.Encode(line, buffers_.bytes))
            where += ", character " + std::to_string(CodePoints(line.substr(0, *at)) + 1);
        return Failure(ExitStatus::kLine, where + ": " + error.what());
    }

    // The result of a piece as it goes out. Ciphertext (its alphabet and the
    // line breaks) is ASCII, the same bytes in UTF-8 and in the code page.
    std::string_view Delivered(bool encrypt) {
        if (encrypt || options_.raw) return buffers_.result;
        if (direct_) {
            if (IsAscii(buffers_.result)) return buffers_.result;
            GrowWiped(buffers_.utf8, DirectCodePage::DecodedRoom(buffers_.result.size()));
            return std::string_view(buffers_.utf8).substr(0, direct_->Decode(buffers_.result, buffers_.utf8.data()));
        }
        codePage_.Decode(buffers_.result, buffers_.wide);
        buffers_.utf8.clear();
        AppendUtf8(buffers_.wide, buffers_.utf8);
        return buffers_.utf8;
    }

    Failure SuspectFailure(std::size_t line) const {
        return Failure(ExitStatus::kSuspect, input_.name() + ": line " + std::to_string(line) +
                                                 ": does not decrypt to text with this key. " + app::texts::kSuspect +
                                                 " Nothing was written (--force decrypts anyway).");
    }

    const Options& options_;
    const app::ConvertingCodePage& codePage_;
    const DirectCodePage* direct_;  // none for UTF-8 and the double-byte code pages
    InputFile& input_;
    PieceBuffers buffers_;
};

}  // namespace

void RunTextCommand(const Options& options) {
    const auto codePage = OpenCodePage(options.codePage);
    const auto direct = options.raw ? nullptr : DirectCodePage::Make(*codePage);
    // The files first, so that a wrong name is reported before the key is asked for.
    InputFile input(options.input);
    // Decrypted text is no more readable in a new file than its ciphertext
    // was, and private where that is not known (a pipe).
    auto output = Output::Open(options.output, options.kind == CommandKind::Decrypt
                                                   ? std::optional<unsigned>(input.Permissions().value_or(0600))
                                                   : std::nullopt);
    if (options.output == "-" && StandardOutputIsTerminal()) output = ShowingControls(std::move(output));

    TBlowfish cipher;
    std::string key = ReadKey(options, *codePage);
    ScopeGuard wipeKey([&key]() noexcept { WipeString(key); });
    std::optional<app::CommandChain> chain;
    try {
        chain.emplace(cipher, options.kind, key, *codePage);
    } catch (const CommandError& e) {
        throw Failure(ExitStatus::kKey, std::string("the key: ") + e.what());
    }
    WipeString(key);
    TextCommand(options, *codePage, direct.get(), input).Run(*chain, *output);
}

}  // namespace varnel::cli
