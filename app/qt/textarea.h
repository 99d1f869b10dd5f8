#pragma once
// The text area: a plain text edit whose paste of nothing does nothing, and
// whose context menu ends with the window's menu of code pages.
// Qt 6.4's own paste takes the first of the offered formats without asking
// whether there is one; when no program holds the clipboard or the X primary
// selection there is none, and Ctrl+V or a middle click ended the program.

#include <QPlainTextEdit>

#include <memory>

class QMenu;
class QMimeData;

namespace varnel::app {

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
    // The context menu: the standard edit actions, then the extra menu.
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    // The selection as plain text, made when asked for (qt/selectiondata.h).
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* extraMenu_ = nullptr;
    bool ciphertext_ = false;
};

}  // namespace varnel::app
