#include "qt/textarea.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include "qt/selectiondata.h"

namespace varnel::qt {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChanged, this, [this] { ciphertext_ = false; });
}

QMimeData* TextArea::createMimeDataFromSelection() const {
    // Handed to the clipboard or a drag, which own it from then on.
    return new SelectionData(textCursor().selection(), !ciphertext_);
}

void TextArea::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || source->formats().isEmpty()) return;
    QPlainTextEdit::insertFromMimeData(source);
}

std::unique_ptr<QMenu> TextArea::CreateContextMenu() {
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (openAction_ != nullptr && saveAction_ != nullptr) {
        menu->addSeparator();
        menu->addAction(openAction_);
        menu->addAction(saveAction_);
    }
    if (extraMenu_ != nullptr) {
        menu->addSeparator();
        menu->addMenu(extraMenu_);
    }
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event) { CreateContextMenu()->exec(event->globalPos()); }

}  // namespace varnel::qt

namespace varnel::qt {
namespace {

// The first local file among what is dragged, if any is.
QString DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

}  // namespace

QString TextArea::RawText() const {
    QString text = document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    return text;
}

// A dragged file is taken whole; other URLs are refused, as their address
// is no text to convert. Everything else is the edit's own.
void TextArea::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() == nullptr || !event->mimeData()->hasUrls()) return QPlainTextEdit::dragEnterEvent(event);
    if (DraggedFile(event->mimeData()).isEmpty() || isReadOnly()) return event->ignore();
    event->acceptProposedAction();
}

void TextArea::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData() == nullptr || !event->mimeData()->hasUrls()) return QPlainTextEdit::dragMoveEvent(event);
    if (DraggedFile(event->mimeData()).isEmpty() || isReadOnly()) return event->ignore();
    event->acceptProposedAction();
}

void TextArea::dropEvent(QDropEvent* event) {
    if (event->mimeData() == nullptr || !event->mimeData()->hasUrls()) return QPlainTextEdit::dropEvent(event);
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty() || isReadOnly()) return event->ignore();
    event->acceptProposedAction();
    emit FileDropped(path);
}

}  // namespace varnel::qt
