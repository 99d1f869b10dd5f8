#include "qt/mainform.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "commands/codepagetable.h"
#include "commands/design.h"
#include "commands/texts.h"
#include "qt/appinfo.h"
#include "qt/clipboardhygiene.h"
#include "qt/closerequest.h"
#include "platform/qt/codepage.h"
#include "qt/commandfeedback.h"
#include "qt/keybox.h"
#include "qt/qtcommandwindow.h"
#include "platform/qt/qtwipe.h"
#include "qt/revealicon.h"
#include "qt/textarea.h"
#include "qt/textfile.h"
#include "qt/windowplace.h"
#include "ui_mainform.h"

namespace varnel::qt {

using app::CommandKind;
namespace texts = app::texts;

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::MainWindow>()),
      Blowfish(std::make_unique<TBlowfish>()),
      codePage_(std::make_unique<qt::QtCodePage>(app::kThaiCodePage)),
      boxes_(std::make_unique<QtMessageBoxes>()) {
    ui_->setupUi(this);
    // The designed size is the smallest; a larger window gives the text area
    // the room (resizeEvent).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(size());
    setWindowIcon(ProgramIcon());
    SetUpRevealKey();
    SetUpUndoKeys();
    SetUpCodePageMenu();
    SetUpFileActions();
    ShowCodePage();
    // The form's buttons take Return and Enter while they have the focus,
    // as a dialog's do (autoDefault, mainform.ui), not only Space.
    connect(ui_->Encrypt, &QPushButton::clicked, this, &MainWindow::EncryptClick);
    connect(ui_->Decrypt, &QPushButton::clicked, this, &MainWindow::DecryptClick);
    FormCreate();
    CentreOnScreen();
}

MainWindow::~MainWindow() = default;

void MainWindow::SetMessageBoxes(std::unique_ptr<MessageBoxes> boxes) { boxes_ = std::move(boxes); }

void MainWindow::FormCreate() {
    // The application title; the error boxes carry it as their caption.
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(app::texts::kTitle));
    // Equal to the display name, so that X11 shows it without a suffix.
    setWindowTitle(QGuiApplication::applicationDisplayName());
}

// Nothing centres a window without a window manager, so the window does it
// itself: first by its client area, then, once shown, with its frame.
void MainWindow::CentreOnScreen() {
    if (const QScreen* screen = this->screen()) move(OpeningPlace(frameGeometry().size(), screen->availableGeometry()));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const app::design::Rect& memo = app::design::ControlNamed("Memo").bounds;
    ui_->Memo->setGeometry(memo.left, memo.top, width() - memo.left, height() - memo.top);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_ && frameGeometry().size() != size()) CentreOnScreen();
    centred_ = true;
}

void MainWindow::SetUpRevealKey() {
    // The action sits inside the key box; its button there takes no
    // keyboard focus, so Ctrl+H and the context menu reach it as well.
    revealKey_ = ui_->Edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    revealKey_->setObjectName(QStringLiteral("RevealKey"));
    revealKey_->setCheckable(true);
    revealKey_->setText(QString::fromUtf8(texts::kShowKey));
    revealKey_->setToolTip(
        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(texts::kShowKey), QString::fromUtf8(texts::kShowKeyShortcut)));
    revealKey_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(revealKey_, &QAction::toggled, this, &MainWindow::ShowKey);
    ShowKey(false);

    ui_->Edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->Edit, &QWidget::customContextMenuRequested, this, &MainWindow::ShowKeyContextMenu);
}

// A command leaves the focus on its button, where Ctrl+Z would do nothing, so
// the window takes Undo and Redo itself. The text area and the key box keep
// the keys they know while they have the focus; the window's actions get the
// others, Ctrl+Y say, which not every platform gives them.
void MainWindow::SetUpUndoKeys() {
    auto* undo = new QAction(this);
    undo->setObjectName(QStringLiteral("UndoEdit"));
    undo->setShortcuts(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, &MainWindow::UndoEdit);
    addAction(undo);

    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // One action may not hold a key twice: the window would take it as ambiguous.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(key)) redoKeys.append(key);
    auto* redo = new QAction(this);
    redo->setObjectName(QStringLiteral("RedoEdit"));
    redo->setShortcuts(redoKeys);
    connect(redo, &QAction::triggered, this, &MainWindow::RedoEdit);
    addAction(redo);
}

void MainWindow::UndoEdit() {
    if (running_) return;
    if (ui_->Edit->hasFocus())
        ui_->Edit->UndoKey();
    else
        ui_->Memo->undo();
}

void MainWindow::RedoEdit() {
    if (running_) return;
    if (ui_->Edit->hasFocus())
        ui_->Edit->RedoKey();
    else
        ui_->Memo->redo();
}

void MainWindow::ShowKey(bool shown) {
    ui_->Edit->SetKeyShown(shown);
    revealKey_->setIcon(MakeRevealIcon(ui_->Edit->palette().color(QPalette::Text), shown));
}

std::unique_ptr<QMenu> MainWindow::CreateKeyContextMenu() {
    std::unique_ptr<QMenu> menu = ui_->Edit->CreateContextMenu();
    menu->addSeparator();
    menu->addAction(revealKey_);
    return menu;
}

void MainWindow::ShowKeyContextMenu(const QPoint& position) {
    CreateKeyContextMenu()->exec(ui_->Edit->mapToGlobal(position));
}

void MainWindow::SetUpCodePageMenu() {
    codePageMenu_ = std::make_unique<QMenu>(QString::fromUtf8(texts::kCodePageMenu));
    codePageMenu_->setObjectName(QStringLiteral("CodePageMenu"));
    codePageChoice_ = new QActionGroup(codePageMenu_.get());
    codePageChoice_->setExclusive(true);
    for (const app::CodePageInfo& info : app::kOfferedCodePages) {
        QAction* const item = codePageMenu_->addAction(QString::fromStdString(app::CodePageLabel(info.number)));
        item->setCheckable(true);
        item->setChecked(info.number == codePage_->Number());
        item->setData(info.number);
        codePageChoice_->addAction(item);
    }
    connect(codePageChoice_, &QActionGroup::triggered, this, [this](QAction* item) {
        try {
            SetCodePage(item->data().toUInt());
        } catch (const std::exception& error) {
            boxes_->ShowError(this, {QGuiApplication::applicationDisplayName(),
                                     QString::fromUtf8(app::WithFullStop(error.what())), QString()});
        }
    });
    ui_->Memo->SetExtraMenu(codePageMenu_.get());
}

// Open… and Save as… in the text area's context menu, and their keys
// anywhere in the window.
void MainWindow::SetUpFileActions() {
    auto* open = new QAction(QString::fromUtf8(texts::kOpen), this);
    open->setObjectName(QStringLiteral("OpenFile"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, &MainWindow::ChooseFileToOpen);
    addAction(open);
    auto* save = new QAction(QString::fromUtf8(texts::kSaveAs), this);
    save->setObjectName(QStringLiteral("SaveFile"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &MainWindow::ChooseFileToSave);
    addAction(save);
    ui_->Memo->SetFileActions(open, save);
    connect(ui_->Memo, &TextArea::FileDropped, this, &MainWindow::OpenFile);
}

std::unique_ptr<QMenu> MainWindow::CreateTextContextMenu() { return ui_->Memo->CreateContextMenu(); }

void MainWindow::ChooseFileToOpen() {
    if (running_) return;
    const QString path = QFileDialog::getOpenFileName(this, QString::fromUtf8(texts::kOpenCaption));
    if (!path.isEmpty()) OpenFile(path);
}

void MainWindow::ChooseFileToSave() {
    if (running_) return;
    const QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8(texts::kSaveAsCaption));
    if (!path.isEmpty()) SaveFile(path);
}

void MainWindow::ShowFileError(const QString& message, const QString& informative) {
    boxes_->ShowError(this, {QGuiApplication::applicationDisplayName(), message, informative});
}

void MainWindow::OpenFile(const QString& path) {
    if (running_) return;
    QString text;
    const ScopeGuard wipeText([&text]() noexcept { qt::WipeText(text); });
    try {
        text = ReadTextFile(path);
    } catch (const TextFileError& error) {
        ShowFileError(error.message(), QString::fromUtf8(app::texts::kNotChanged));
        return;
    } catch (const std::exception&) {
        ShowFileError(QString::fromUtf8(texts::kFileNotOpened), QString::fromUtf8(app::texts::kNotChanged));
        return;
    }
    // As a command's result: one Undo step, the only one the history keeps.
    QTextDocument& document = *ui_->Memo->document();
    KeepOnlyShownText(document);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    ui_->Memo->moveCursor(QTextCursor::Start);
}

void MainWindow::SaveFile(const QString& path) {
    if (running_) return;
    QString text = ui_->Memo->RawText();
    const ScopeGuard wipeText([&text]() noexcept { qt::WipeText(text); });
    QByteArray utf8 = text.toUtf8();
    const ScopeGuard wipeBytes([&utf8]() noexcept { qt::WipeBytes(utf8); });
    try {
        WriteTextFile(path, utf8, ui_->Memo->HoldsPlaintext());
    } catch (const TextFileError& error) {
        ShowFileError(error.message(), error.reason());
    }
}

void MainWindow::SetCodePage(unsigned codePage) {
    codePage_ = std::make_unique<qt::QtCodePage>(codePage);
    for (QAction* item : codePageChoice_->actions()) item->setChecked(item->data().toUInt() == codePage);
    ShowCodePage();
}

// The key's length limit is in bytes of the code page, which a screen reader
// says; the text area's tooltip names the code page, the caption stays the
// program's name.
void MainWindow::ShowCodePage() {
    const QString described = QString::fromStdString(app::DescribeCodePage(codePage_->Number()));
    ui_->Edit->setAccessibleDescription(QString::fromStdString(texts::KeyDescription(codePage_->Number())));
    ui_->Memo->setToolTip(described.left(1).toUpper() + described.mid(1));
}

void MainWindow::EncryptClick() { Run(CommandKind::Encrypt); }

void MainWindow::DecryptClick() { Run(CommandKind::Decrypt); }

void MainWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        // The command's feedback has seen the request too and stops it.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    // What the window offered would outlive it: the text or the key.
    GiveUpClipboardAndSelection();
    QWidget::closeEvent(event);
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // While a modal box blocks the window during a command (the fixed box of
    // a failed command), Qt drops the window manager's close request unseen;
    // here it becomes a close. On X11 alone: Wayland's comes to no handler.
    if (running_ && IsCloseRequest(eventType, message)) close();
    return QWidget::nativeEvent(eventType, message, result);
}

void MainWindow::Run(CommandKind kind) noexcept {
    if (running_) return;
    closeRequested_ = false;
    const bool replaced = RunOnMemo(kind);
    // Plaintext unless Encrypt has just made it (a failed command changes nothing).
    if (replaced) ui_->Memo->SetCiphertext(kind == CommandKind::Encrypt);
    if (!closeRequested_) return;
    closeRequested_ = false;
    // A request that came once the replacement had begun, which nothing
    // interrupts, could not stop it: the replacement is taken back, so that a
    // command that the user closed never changes the text. Nothing else edits
    // the text while a command works.
    if (replaced) {
        try {
            ui_->Memo->document()->undo();
        } catch (...) {
            // The text goes with the window in any case.
        }
    }
    close();
}

// Everything of a command but the window's own part is the shared flow's;
// only the feedback's set-up, before the flow, can fail here, and then the
// fixed box says so.
bool MainWindow::RunOnMemo(CommandKind kind) noexcept {
    // While a command works, events reach the window only while its progress
    // dialog is up and no input reaches the window; this keeps out any other
    // way in, a direct call say.
    if (running_) return false;
    running_ = true;
    const ScopeGuard notRunning([this]() noexcept { running_ = false; });
    bool replaced = false;
    try {
        CommandFeedback feedback(this, kind, progressDelay_);
        QtCommandWindow window(*this, *ui_->Edit, *ui_->Memo, *boxes_, feedback, codePage_->Number(), pieceHook_);
        const ScopeGuard noteReplaced([&]() noexcept { replaced = window.Replaced(); });
        app::RunWindowCommand(kind, *Blowfish, *codePage_, window);
    } catch (...) {
        ShowFixedFailure(this);
    }
    return replaced;
}

}  // namespace varnel::qt
