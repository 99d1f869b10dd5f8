#include "qt/textreplacement.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "cipher/wipe.h"
#include "platform/qt/codepage.h"
#include "platform/qt/qtwipe.h"

namespace varnel::qt {
namespace {

std::size_t PieceLength(std::string_view rest, unsigned codePage, std::size_t pieceBytes) noexcept {
    std::size_t length = std::min(pieceBytes, rest.size());
    while (length < rest.size() && (rest[length - 1] == '\r' || !qt::MayCutBefore(codePage, rest, length))) ++length;
    return length;
}

void InsertInPieces(QTextDocument& document, std::string_view bytes, unsigned codePage, std::size_t pieceBytes,
                    const ReplaceProgress& progress) {
    QTextCursor cursor(&document);
    // One edit block: one step that Undo takes back, one layout at the end.
    cursor.beginEditBlock();
    const ScopeGuard endBlock([&cursor]() noexcept { cursor.endEditBlock(); });
    cursor.select(QTextCursor::Document);
    if (bytes.empty()) cursor.removeSelectedText();
    qt::PieceDecoder decoder(codePage);
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t length = PieceLength(rest, codePage, pieceBytes);
        cursor.insertText(decoder.Decode(QByteArrayView(rest.data(), static_cast<qsizetype>(length))));
        rest.remove_prefix(length);
        if (progress) progress(bytes.size() - rest.size(), bytes.size());
    }
}

}  // namespace

void KeepOnlyShownText(QTextDocument& document) {
    // The raw text keeps the line separators and no-break spaces, which the
    // new document takes back as they were.
    QString shown = document.toRawText();
    const ScopeGuard wipeShown([&shown]() noexcept { qt::WipeText(shown); });
    document.setPlainText(shown);
}

void ReplaceText(QTextDocument& document, std::string_view bytes, unsigned codePage, std::size_t pieceBytes,
                 const ReplaceProgress& progress) {
    if (bytes.empty() && document.isEmpty()) return;
    if (pieceBytes == 0) pieceBytes = kReplacePieceBytes;
    const int stepsBefore = document.availableUndoSteps();
    try {
        InsertInPieces(document, bytes, codePage, pieceBytes, progress);
    } catch (...) {
        // What went in before the failure is one Undo step of its own: taking
        // it back leaves the text as it was, which the error box then says.
        if (document.availableUndoSteps() > stepsBefore) document.undo();
        throw;
    }
}

}  // namespace varnel::qt
