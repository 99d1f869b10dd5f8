#pragma once
// The text area: a plain text edit whose paste of nothing does nothing.
// Qt 6.4's own paste takes the first of the offered formats without asking
// whether there is one; when no program holds the clipboard or the X primary
// selection there is none, and Ctrl+V or a middle click ended the program.

#include <QPlainTextEdit>

class QMimeData;

namespace varnel::app {

class TextArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace varnel::app
