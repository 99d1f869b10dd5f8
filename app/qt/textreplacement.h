#pragma once
// Puts a command's result into the text area's document.

#include <cstddef>
#include <functional>
#include <string_view>

class QTextDocument;

namespace varnel::qt {

// Starts the document afresh with the text it shows and no undo history. A
// document keeps every text it has held in one buffer while its undo history
// is on, clearing the history empties only the history; starting afresh lets
// the buffer go (the program's heap wipes it, qt/wipingheap.h), and with it
// every text before the one shown.
void KeepOnlyShownText(QTextDocument& document);

inline constexpr std::size_t kReplacePieceBytes = std::size_t{64} << 10;

// Replaces the whole text of document by bytes in codePage in one edit
// block: one step that Undo takes back, and one layout at the end. Decodes
// and inserts pieceBytes at a time, so that a large new text never exists
// whole as a QString beside its bytes and the document's own two copies (the
// new text and the old one, kept for Undo). A piece grows rather than end in
// "\r", so that no "\r\n", which the document takes as one line break, is
// split between two pieces, or inside a character. Replacing an empty text by an empty text does
// nothing, so that Undo has no empty step. If it fails part-way, it takes
// back what went in and throws on: the text is as it was.
// progress, if given, learns after each piece how many of the bytes have gone
// in. Only memory exhaustion makes a replacement fail part-way; tests make it
// fail with a progress that throws.
using ReplaceProgress = std::function<void(std::size_t doneBytes, std::size_t totalBytes)>;
void ReplaceText(QTextDocument& document, std::string_view bytes, unsigned codePage,
                 std::size_t pieceBytes = kReplacePieceBytes, const ReplaceProgress& progress = {});

}  // namespace varnel::qt
