#pragma once
// The key box: a password line edit that takes a key as the program's
// earlier one-line box did. A paste or a drop brings in only the text before
// the first line break, so that a key copied together with its line break is
// the key without it. The key never reaches the X primary selection, where
// any program could read it, not even while it is shown.
//
// While masked, the box keeps no undo history of the key: the line edit's
// history would hold every character typed and every one removed until the
// window closes, in memory that another program of the user could read.
// Undo there clears the key, as the line edit's own does while masked.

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
    // Copies the selection of the shown key to the clipboard with the hint
    // that keeps it out of clipboard managers' history, as a copy of
    // plaintext carries (qt/selectiondata.h); cut also removes it. A masked
    // key is never copied.
    void CopyKey(bool cut);
    // The standard context menu, its Paste taking the first line, its Copy
    // and Cut giving the hint.
    std::unique_ptr<QMenu> CreateContextMenu();

    // Shows the key or masks it; masking it takes back a primary selection
    // of the program's that holds it (ForgetKeySelection).
    void SetKeyShown(bool shown);
    // Clears the X primary selection if this program owns it and it holds
    // the key or a part of it: text selected in the text area, say.
    void ForgetKeySelection();
    // Whether the box is overwriting the storage of its undo history, which
    // changes no key: nothing to announce (qt/keyaccessibility.h).
    bool Scrubbing() const noexcept { return scrubbing_; }
    // Undo and Redo as the keys do them: while masked, Undo clears the key
    // and Redo does nothing.
    void UndoKey();
    void RedoKey();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Masked() const noexcept { return echoMode() != QLineEdit::Normal; }
    void EndUndoStep();
    // Replaces the key without an undo step; the old key is wiped.
    void SetKeyUnrecorded(const QString& key, int cursor);
    // Removes the selection (or, with none, the text between from and the
    // cursor) without an undo step.
    void RemoveUnrecorded(int from);
    // Empties the line edit's undo history, where a masked key's characters
    // would stay; the cursor stays where it is.
    void ForgetHistory();
    // A key that removes more than one character of a masked key at once:
    // the box removes them itself, so that no undo entry takes them.
    bool RemoveManyUnrecorded(const QKeyEvent& event);
    // A key for the line edit, with Alt and Ctrl combinations typing nothing.
    void EditKey(QKeyEvent* event);

    // The line edit keeps its undo entries in storage that only grows:
    // emptying the history leaves the entries of the shown key there. On
    // masking, the box overwrites them with as many harmless ones, at most
    // the characters removed and inserted (and two more) of every change
    // since the key was last masked.
    void ScrubShownHistory();
    void CountShownChange(qsizetype newLength) noexcept;

    quint64 selectionChanges_ = 0;  // times the primary selection changed
    qsizetype lastLength_ = 0;      // the key's length at the last change
    qsizetype shownEntries_ = 0;    // at most so many undo entries since the last masking
    bool scrubbing_ = false;
};

}  // namespace varnel::qt
