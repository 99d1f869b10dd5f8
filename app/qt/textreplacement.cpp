#include "qt/textreplacement.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "qt/codepage874.h"

namespace varnel::app {
namespace {

std::size_t PieceLength(std::string_view rest, std::size_t pieceBytes) noexcept {
    std::size_t length = std::min(pieceBytes, rest.size());
    while (length < rest.size() && rest[length - 1] == '\r') ++length;
    return length;
}

class EditBlock {
public:
    explicit EditBlock(QTextCursor& cursor) : cursor_(cursor) { cursor_.beginEditBlock(); }
    ~EditBlock() { cursor_.endEditBlock(); }
    EditBlock(const EditBlock&) = delete;
    EditBlock& operator=(const EditBlock&) = delete;

private:
    QTextCursor& cursor_;
};

}  // namespace

void ReplaceText(QTextDocument& document, std::string_view bytes, std::size_t pieceBytes) {
    if (bytes.empty() && document.isEmpty()) return;
    if (pieceBytes == 0) pieceBytes = kReplacePieceBytes;
    QTextCursor cursor(&document);
    const EditBlock block(cursor);
    cursor.select(QTextCursor::Document);
    if (bytes.empty()) cursor.removeSelectedText();
    PieceDecoder874 decoder;
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t length = PieceLength(rest, pieceBytes);
        cursor.insertText(decoder.Decode(QByteArrayView(rest.data(), static_cast<qsizetype>(length))));
        rest.remove_prefix(length);
    }
}

}  // namespace varnel::app
