#pragma once
// The key box: a password line edit that takes a key as the program's
// earlier one-line box did. A paste or a drop brings in only the text before
// the first line break, so that a key copied together with its line break is
// the key without it. The key never reaches the X primary selection, where
// any program could read it, not even while it is shown.

#include <QClipboard>
#include <QLineEdit>
#include <QString>

#include <memory>

class QMenu;

namespace varnel::qt {

// The text before the first line break (CR or LF); all of it if it has none.
QString FirstLine(const QString& text);

class KeyBox : public QLineEdit {
    Q_OBJECT

public:
    explicit KeyBox(QWidget* parent = nullptr);

    // Pastes the first line of the clipboard (or of the X selection) at the
    // cursor, in place of the selection, as one Undo step.
    void PasteFirstLine(QClipboard::Mode mode = QClipboard::Clipboard);
    // The standard context menu, its Paste taking the first line.
    std::unique_ptr<QMenu> CreateContextMenu();

    // Shows the key or masks it; masking it takes back a primary selection
    // of the program's that holds it (ForgetKeySelection).
    void SetKeyShown(bool shown);
    // Clears the X primary selection if this program owns it and it holds
    // the key or a part of it: text selected in the text area, say.
    void ForgetKeySelection();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void EndUndoStep();

    quint64 selectionChanges_ = 0;  // times the primary selection changed
};

}  // namespace varnel::qt
