#pragma once
// The main window (the design's form Form1): a key box, a text area and the
// Encrypt and Decrypt buttons. The window only moves text in and out and
// shows results; the commands themselves, from the click to the result, are
// the shared flow's (commands/commandflow.h).

#include <QWidget>

#include <chrono>
#include <memory>
#include <utility>

#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "qt/messageboxes.h"
#include "qt/textreplacement.h"

class QAction;
class QActionGroup;
class QMenu;

namespace Ui {
class MainWindow;
}

namespace varnel::qt {

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Tests answer the boxes through a fake; the window starts with the real ones.
    void SetMessageBoxes(std::unique_ptr<MessageBoxes> boxes);
    // The cipher component, to check that no key stays loaded.
    const TBlowfish& Cipher() const noexcept { return *Blowfish; }
    // The checkable action in the key box that shows the key (Ctrl+H).
    QAction* RevealKeyAction() const noexcept { return revealKey_; }
    // The key box's context menu: the standard edit actions and RevealKeyAction.
    std::unique_ptr<QMenu> CreateKeyContextMenu();
    // The text area's context menu: the standard edit actions, "Open…"
    // (Ctrl+O), "Save as…" (Ctrl+S) and the "Code page" submenu.
    std::unique_ptr<QMenu> CreateTextContextMenu();
    // Replaces the text by the UTF-8 text of the file at path, as one Undo
    // step; says in a box why not, and then changes nothing.
    void OpenFile(const QString& path);
    // Writes the text to path as UTF-8 (qt/textfile.h); says in a box why not.
    void SaveFile(const QString& path);
    // The code page of the key and the text until the window closes: Thai
    // (874) at first. Throws std::invalid_argument for one that the window
    // does not offer (commands/codepagetable.h), and then keeps the one it had.
    void SetCodePage(unsigned codePage);
    unsigned CodePageNumber() const noexcept { return codePage_->Number(); }
    // The "Code page" submenu that ends the text area's context menu: one
    // radio item for each code page that the window offers.
    QMenu* CodePageMenu() const noexcept { return codePageMenu_.get(); }
    // How long a command runs before it shows its progress (half a second);
    // tests show it at once.
    void SetProgressDelay(std::chrono::milliseconds delay) noexcept { progressDelay_ = delay; }
    // Called after each piece of a command's new text has gone in. Tests
    // watch the progress dialog with it, and make the replacement fail
    // part-way with one that throws, as only memory exhaustion does.
    void SetPieceHook(ReplaceProgress hook) { pieceHook_ = std::move(hook); }

public slots:
    void EncryptClick();
    void DecryptClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A close request while a command works stops the command; the window
    // closes once it has ended, with the text as it was.
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FormCreate();
    void CentreOnScreen();
    void SetUpRevealKey();
    void SetUpUndoKeys();
    // Undo and Redo from the keyboard: the key box's while it has the focus,
    // else the text area's.
    void UndoEdit();
    void RedoEdit();
    void ShowKey(bool shown);
    void ShowKeyContextMenu(const QPoint& position);
    void SetUpCodePageMenu();
    void SetUpFileActions();
    void ChooseFileToOpen();
    void ChooseFileToSave();
    void ShowFileError(const QString& message, const QString& informative);
    void ShowCodePage();

    // RunOnMemo, then the close that was asked for meanwhile.
    void Run(app::CommandKind kind) noexcept;
    // Runs a command on the text area; shows every failure in a box. Returns
    // whether it replaced the text.
    bool RunOnMemo(app::CommandKind kind) noexcept;

    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<TBlowfish> Blowfish;
    std::unique_ptr<qt::QtCodePage> codePage_;  // the key's and the text's, for the commands
    std::unique_ptr<QMenu> codePageMenu_;       // the text area's "Code page" submenu
    QActionGroup* codePageChoice_ = nullptr;    // its radio items, owned by it
    std::unique_ptr<MessageBoxes> boxes_;
    QAction* revealKey_ = nullptr;  // owned by the key box
    bool centred_ = false;          // centred with its frame at the first show
    bool running_ = false;          // a command is at work
    bool closeRequested_ = false;   // the window was asked to close while it was
    std::chrono::milliseconds progressDelay_{500};
    ReplaceProgress pieceHook_;  // none but in tests
};

}  // namespace varnel::qt
