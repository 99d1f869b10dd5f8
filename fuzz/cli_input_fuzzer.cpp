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

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files.h"
#include "cli/unicode.h"
#include "fuzz/fuzz_check.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceBytes = 1 + data[0] % 64;
    const std::string_view input = fuzz::AsText(data + 1, size - 1);
    const std::vector<std::string> pieces = ReadPieces(input, pieceBytes);
    CheckPieces(input, pieces);
    CheckConversion(input, pieces);
    return 0;
}
