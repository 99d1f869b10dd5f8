// Fuzz target: how varnel-cli reads its input, cutting it into pieces of
// whole lines (LineReader) and converting each piece from UTF-8 on its own.
//
// The first byte chooses the size of a piece (1 to 64 bytes, so that lines
// longer than a piece make it grow); the rest is the input, read through a
// stream as a file would be. The pieces must hold the input exactly, in
// order; each but the last ends in a line break, and none ends in the "\r"
// of a "\r\n" whose "\n" starts the next; done() counts what was given out.
// Since no character of UTF-8 spans a line break, converting piece by piece
// must give exactly what converting the whole input gives, and fail exactly
// when that fails.
//
// The fast ways of the command are checked against the ways they replace:
// - the direct conversion of each single-byte code page, the input taken as
//   UTF-8 (whatever it converts gives the bytes that the platform's way
//   gives) and as bytes of the code page (the same UTF-8 as the code
//   page's Decode gives);
// - the batched decryption (CommandChain::DecryptPiece) against Convert line
//   by line, on the input's pieces taken as ciphertext (mostly errors) and on
//   the ciphertext of the input's pieces: the same text, errors, suspect line
//   and chain.

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/blowfish.h"
#include "cli/opencodepage.h"
#include "cli/directcodepage.h"
#include "cli/files.h"
#include "cli/unicode.h"
#include "commands/codepagetable.h"
#include "commands/commands.h"
#include "fuzz/fuzz_check.h"
#include "support/decrypt_run.h"

namespace {

using namespace varnel;

struct StreamCloser {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};

std::vector<std::string> ReadPieces(std::string_view input, std::size_t pieceBytes) {
    std::string bytes(input);
    // fmemopen takes no empty buffer: an empty input is an empty file.
    const std::unique_ptr<std::FILE, StreamCloser> stream(bytes.empty() ? std::fopen("/dev/null", "rb")
                                                                        : fmemopen(bytes.data(), bytes.size(), "rb"));
    VARNEL_FUZZ_CHECK(stream != nullptr);
    cli::InputFile file(stream.get(), "(fuzz input)");
    cli::LineReader reader(file, pieceBytes);
    std::vector<std::string> pieces;
    std::size_t given = 0;
    for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) {
        given += piece.size();
        VARNEL_FUZZ_CHECK(reader.done() == given);
        pieces.emplace_back(piece);
    }
    return pieces;
}

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

void CheckPieces(std::string_view input, const std::vector<std::string>& pieces) {
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        VARNEL_FUZZ_CHECK(!piece.empty());
        const bool last = i + 1 == pieces.size();
        VARNEL_FUZZ_CHECK(last || IsBreak(piece.back()));
        VARNEL_FUZZ_CHECK(last || !(piece.back() == '\r' && pieces[i + 1].front() == '\n'));
        joined += piece;
    }
    VARNEL_FUZZ_CHECK(joined == input);
}

void CheckConversion(std::string_view input, const std::vector<std::string>& pieces) {
    std::u16string whole;
    const bool wholeConverts = cli::Utf8ToUtf16(input, whole);
    std::u16string joined, piece;
    bool piecesConvert = true;
    for (const std::string& bytes : pieces) {
        if (!cli::Utf8ToUtf16(bytes, piece)) {
            VARNEL_FUZZ_CHECK(piece.empty());
            piecesConvert = false;
            continue;
        }
        joined += piece;
    }
    VARNEL_FUZZ_CHECK(wholeConverts == piecesConvert);
    if (wholeConverts) VARNEL_FUZZ_CHECK(joined == whole);
}

// A single-byte code page with its direct conversion, made once: the direct
// conversion's tables take a while to build and check.
struct DirectCase {
    std::unique_ptr<app::ConvertingCodePage> codePage;
    std::unique_ptr<cli::DirectCodePage> direct;
};

const std::vector<DirectCase>& DirectCases() {
    static const std::vector<DirectCase> cases = [] {
        std::vector<DirectCase> made;
        for (const app::CodePageInfo& info : app::kOfferedCodePages) {
            if (info.number == app::kUtf8CodePage) continue;
            DirectCase c;
            c.codePage = cli::OpenCodePage(std::to_string(info.number));
            c.direct = cli::DirectCodePage::Make(*c.codePage);
            VARNEL_FUZZ_CHECK(c.direct != nullptr);
            made.push_back(std::move(c));
        }
        return made;
    }();
    return cases;
}

void CheckDirectConversion(std::string_view input) {
    for (const DirectCase& c : DirectCases()) {
        std::string direct(input.size(), '\0'), platform;
        if (const auto length = c.direct->Encode(input, direct.data())) {
            direct.resize(*length);
            std::u16string wide;
            VARNEL_FUZZ_CHECK(cli::Utf8ToUtf16(input, wide));
            VARNEL_FUZZ_CHECK(!c.codePage->Encode(wide, platform));
            VARNEL_FUZZ_CHECK(direct == platform);
        }
        std::string decoded(cli::DirectCodePage::DecodedRoom(input.size()), '\0');
        decoded.resize(c.direct->Decode(input, decoded.data()));
        std::u16string wide;
        c.codePage->Decode(input, wide);
        std::string expected;
        cli::AppendUtf8(wide, expected);
        VARNEL_FUZZ_CHECK(decoded == expected);
    }
}

constexpr std::string_view kKey = "fuzz key";

test::DecryptRun Decrypt(const app::CodePage& codePage, const std::vector<std::string>& pieces, bool batched) {
    return test::DecryptPieces(codePage, kKey, {pieces.begin(), pieces.end()}, batched);
}

void CheckBatchedDecryption(const std::vector<std::string>& pieces) {
    const app::CodePage& codePage = *DirectCases().front().codePage;
    VARNEL_FUZZ_CHECK(Decrypt(codePage, pieces, true) == Decrypt(codePage, pieces, false));
    // The same lines as ciphertext, in the same pieces.
    TBlowfish cipher;
    app::CommandChain chain(cipher, app::CommandKind::Encrypt, kKey, codePage);
    std::vector<std::string> encrypted;
    for (const std::string& piece : pieces) chain.Convert(piece, encrypted.emplace_back());
    const test::DecryptRun batched = Decrypt(codePage, encrypted, true);
    VARNEL_FUZZ_CHECK(batched == Decrypt(codePage, encrypted, false));
    VARNEL_FUZZ_CHECK(!batched.error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceBytes = 1 + data[0] % 64;
    const std::string_view input = fuzz::AsText(data + 1, size - 1);
    const std::vector<std::string> pieces = ReadPieces(input, pieceBytes);
    CheckPieces(input, pieces);
    CheckConversion(input, pieces);
    CheckDirectConversion(input);
    CheckBatchedDecryption(pieces);
    return 0;
}
