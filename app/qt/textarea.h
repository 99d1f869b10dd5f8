#pragma once
// The text area: a plain text edit whose paste of nothing does nothing, which
// takes a dropped file whole (the window loads it), and
// whose context menu ends with the window's menu of code pages.
// Qt 6.4's own paste takes the first of the offered formats without asking
// whether there is one; when no program holds the clipboard or the X primary
// selection there is none, and Ctrl+V or a middle click ended the program.

#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

class QAction;
class QMimeData;

namespace varnel::qt {

class TextArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

    // Whether the text is ciphertext that a command has just made: its
    // copies need no clipboard hygiene. Any later change of the text (typing,
    // Undo) makes it count as plaintext again.
    void SetCiphertext(bool ciphertext) noexcept { ciphertext_ = ciphertext; }

    // A submenu that the context menu ends with; the caller keeps it.
    void SetExtraMenu(QMenu* menu) noexcept { extraMenu_ = menu; }
    // Open… and Save as…, which the context menu shows after the edit
    // actions; the caller keeps them.
    void SetFileActions(QAction* open, QAction* save) noexcept {
        openAction_ = open;
        saveAction_ = save;
    }
    // The text, line breaks as "\n", as a save writes it.
    QString RawText() const;
    // Whether the text counts as plaintext (SetCiphertext).
    bool HoldsPlaintext() const noexcept { return !ciphertext_; }

    // The context menu: the standard edit actions, Open… and Save as…, then
    // the extra menu.
    std::unique_ptr<QMenu> CreateContextMenu();

signals:
    // A file was dropped on the text area: the window loads it in place of
    // the text, instead of the line edit's inserting its address.
    void FileDropped(const QString& path);

protected:
    // The selection as plain text, made when asked for (qt/selectiondata.h).
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QMenu* extraMenu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    bool ciphertext_ = false;
};

}  // namespace varnel::qt
