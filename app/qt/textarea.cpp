#include "qt/textarea.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include "qt/selectiondata.h"

namespace varnel::app {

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
    if (extraMenu_ != nullptr) {
        menu->addSeparator();
        menu->addMenu(extraMenu_);
    }
    return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event) { CreateContextMenu()->exec(event->globalPos()); }

}  // namespace varnel::app
