#include "qt/textarea.h"

#include <QMimeData>

namespace varnel::app {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {}

void TextArea::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || source->formats().isEmpty()) return;
    QPlainTextEdit::insertFromMimeData(source);
}

}  // namespace varnel::app
