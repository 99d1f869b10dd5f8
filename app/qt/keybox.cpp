#include "qt/keybox.h"

#include <QAction>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "cipher/wipe.h"
#include "platform/qt/qtwipe.h"
#include "qt/keyaccessibility.h"
#include "qt/selectiondata.h"

namespace varnel::qt {

QString FirstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || text[i] == u'\r') return text.left(i);
    return text;
}

KeyBox::KeyBox(QWidget* parent) : QLineEdit(parent) {
    MaskKeyBoxAccessibility();
    connect(this, &QLineEdit::textChanged, this, [this](const QString& key) { CountShownChange(key.size()); });
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, [this] { ++selectionChanges_; });
}

// A line edit that shows its text puts what the mouse or a key selects into
// the X primary selection. Qt takes the selection and serves its text to
// other programs from the event loop only, so a selection that this event has
// taken is given up again before the event ends: nothing outside the program
// ever reads it. The selection that another program held is gone all the
// same, as with any selection the user makes.
bool KeyBox::event(QEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (echoMode() != QLineEdit::Normal || !clipboard->supportsSelection()) return QLineEdit::event(event);
    const quint64 changesBefore = selectionChanges_;
    const bool handled = QLineEdit::event(event);
    if (selectionChanges_ != changesBefore && clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
    return handled;
}

void KeyBox::SetKeyShown(bool shown) {
    setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    if (shown) return;
    ForgetKeySelection();
    ScrubShownHistory();
    ForgetHistory();
}

void KeyBox::CountShownChange(qsizetype newLength) noexcept {
    if (!Masked() && !scrubbing_) shownEntries_ += lastLength_ + newLength + 2;
    lastLength_ = newLength;
}

void KeyBox::ScrubShownHistory() {
    if (shownEntries_ == 0) return;
    const QString key = text();  // shared with the box, which keeps it
    const int cursor = cursorPosition();
    scrubbing_ = true;
    const ScopeGuard done([this]() noexcept { scrubbing_ = false; });
    // Emptied, the history takes its new entries from the start of its
    // storage (or, grown past it, moves to new storage and frees the old,
    // which the program's heap wipes): one entry for each character.
    setText(QString());
    insert(QString(std::min<qsizetype>(shownEntries_, maxLength()), u' '));
    setText(key);
    setCursorPosition(cursor);
    shownEntries_ = 0;
}

void KeyBox::ForgetKeySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !clipboard->ownsSelection()) return;
    const QString key = text();
    if (key.isEmpty()) return;
    // The text area's selection answers without being turned into text for
    // other programs, which takes seconds on a large one.
    if (const auto* area = qobject_cast<const SelectionData*>(clipboard->mimeData(QClipboard::Selection))) {
        if (area->Holds(key)) clipboard->clear(QClipboard::Selection);
        return;
    }
    QString selected = clipboard->text(QClipboard::Selection);
    const ScopeGuard wipeSelected([&selected]() noexcept { qt::WipeText(selected); });
    if (!selected.isEmpty() && (key.contains(selected) || selected.contains(key)))
        clipboard->clear(QClipboard::Selection);
}

void KeyBox::SetKeyUnrecorded(const QString& key, int cursor) {
    QString old = text();  // shared with the box until it takes the new key
    setText(key);          // which also empties the undo history
    setCursorPosition(cursor);
    qt::WipeText(old);
}

void KeyBox::RemoveUnrecorded(int from) {
    int start = hasSelectedText() ? selectionStart() : std::min(from, cursorPosition());
    int length = hasSelectedText() ? selectionLength() : std::abs(cursorPosition() - from);
    if (length == 0) return;
    QString rest = text();
    rest.remove(start, length);  // a copy of its own: the box still holds the key
    const ScopeGuard wipeRest([&rest]() noexcept { qt::WipeText(rest); });
    SetKeyUnrecorded(rest, start);
}

void KeyBox::ForgetHistory() {
    if (!Masked() || text().isEmpty()) return;
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = selectionLength();
    setText(text());  // the same text: no change, no signal, no history
    if (length > 0)
        setSelection(start == cursor ? start + length : start, start == cursor ? -length : length);
    else
        setCursorPosition(cursor);
}

bool KeyBox::RemoveManyUnrecorded(const QKeyEvent& event) {
    const bool typing = !event.text().isEmpty() && event.text().at(0).isPrint();
    if (hasSelectedText() && (typing || event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)) {
        RemoveUnrecorded(cursorPosition());
        return !typing;  // the typed character still goes in
    }
    // The words and lines of a masked key cannot be seen: these remove all
    // of it before or after the cursor.
    if (event.matches(QKeySequence::DeleteStartOfWord)) {
        RemoveUnrecorded(0);
        return true;
    }
    if (event.matches(QKeySequence::DeleteEndOfWord) || event.matches(QKeySequence::DeleteEndOfLine)) {
        RemoveUnrecorded(static_cast<int>(text().size()));
        return true;
    }
    if (event.matches(QKeySequence::DeleteCompleteLine)) {
        SetKeyUnrecorded(QString(), 0);
        return true;
    }
    return false;
}

void KeyBox::UndoKey() {
    if (!Masked()) return undo();
    if (!isReadOnly()) SetKeyUnrecorded(QString(), 0);
}

void KeyBox::RedoKey() {
    if (!Masked()) redo();
}

void KeyBox::PasteFirstLine(QClipboard::Mode mode) {
    if (isReadOnly()) return;
    QString clip = QGuiApplication::clipboard()->text(mode);
    const ScopeGuard wipeClip([&clip]() noexcept { qt::WipeText(clip); });
    QString line = FirstLine(clip);
    const ScopeGuard wipeLine([&line]() noexcept { qt::WipeText(line); });
    if (line.isEmpty() && !hasSelectedText()) return;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = selectionLength();
    if (Masked()) {
        // The line edit's insert would take each character as an undo entry.
        QString key = text();
        key.replace(start, length, line);
        const ScopeGuard wipeKey([&key]() noexcept { qt::WipeText(key); });
        SetKeyUnrecorded(key, start + static_cast<int>(line.size()));
        return;
    }
    EndUndoStep();
    if (length > 0) setSelection(start, length);
    insert(line);
    EndUndoStep();
}

// The box's own paste is an Undo step of its own; insert() would join the
// typing around it into one step. The box closes the open step whenever its
// cursor moves, so the cursor steps aside and back. This drops a selection.
void KeyBox::EndUndoStep() {
    const int at = cursorPosition();
    if (text().isEmpty()) return;
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
}

void KeyBox::CopyKey(bool cut) {
    if (Masked() || !hasSelectedText()) return;
    auto data = std::make_unique<QMimeData>();
    data->setText(selectedText());
    MarkSecret(*data);
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);  // the clipboard owns it
    if (cut && !isReadOnly()) del();
}

std::unique_ptr<QMenu> KeyBox::CreateContextMenu() {
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The standard Paste goes to QLineEdit::paste, which keeps line breaks;
    // the standard Copy and Cut to the line edit's, which give no hint.
    const struct {
        QString text;
        std::function<void()> run;
    } replaced[] = {{QLineEdit::tr("&Paste"), [this] { PasteFirstLine(); }},
                    {QLineEdit::tr("&Copy"), [this] { CopyKey(false); }},
                    {QLineEdit::tr("Cu&t"), [this] { CopyKey(true); }}};
    for (QAction* action : menu->actions())
        for (const auto& [text, run] : replaced) {
            if (!action->text().startsWith(text)) continue;
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, run);
        }
    return menu;
}

// A combination with Alt or Ctrl is a command, never a character of the key:
// the line edit would type Alt+X's "x" into a masked key unseen. AltGr types
// characters: X11 reports it as neither, Windows as Ctrl and Alt together.
static bool TypesNoCharacter(const QKeyEvent& event) {
    const Qt::KeyboardModifiers commandKeys = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    return commandKeys != Qt::NoModifier && commandKeys != (Qt::ControlModifier | Qt::AltModifier);
}

void KeyBox::keyPressEvent(QKeyEvent* event) {
    if (!Masked() && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
        CopyKey(event->matches(QKeySequence::Cut));
        event->accept();
        return;
    }
    if (!Masked()) return EditKey(event);
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        event->matches(QKeySequence::Undo) ? UndoKey() : RedoKey();
        event->accept();
        return;
    }
    if (!isReadOnly() && RemoveManyUnrecorded(*event)) {
        event->accept();
        return;
    }
    EditKey(event);
    ForgetHistory();
}

void KeyBox::EditKey(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Paste) && TypesNoCharacter(*event) && !event->text().isEmpty()) {
        // The line edit still gets its editing keys (Ctrl+A, Alt+Left...),
        // which it reads from the key, not from the text.
        QKeyEvent withoutText(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                              event->nativeVirtualKey(), event->nativeModifiers(), QString(), event->isAutoRepeat(),
                              static_cast<quint16>(event->count()), event->device());
        QLineEdit::keyPressEvent(&withoutText);
        event->setAccepted(withoutText.isAccepted());
        return;
    }
    if (!event->matches(QKeySequence::Paste)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Ctrl+Shift+Insert pastes the X selection, as in every X11 line edit.
    const bool selection = event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           QGuiApplication::clipboard()->supportsSelection();
    PasteFirstLine(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
}

void KeyBox::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the X selection; the press has put the cursor
    // where it was clicked.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        deselect();
        PasteFirstLine(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// A file manager or a browser offers the address as text beside the URLs.
static bool IsFileOrLink(const QMimeData* data) { return data != nullptr && data->hasUrls(); }

void KeyBox::dragEnterEvent(QDragEnterEvent* event) {
    if (IsFileOrLink(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void KeyBox::dragMoveEvent(QDragMoveEvent* event) {
    if (IsFileOrLink(event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void KeyBox::dropEvent(QDropEvent* event) {
    const QMimeData* dropped = event->mimeData();
    if (IsFileOrLink(dropped)) {
        event->ignore();
        return;
    }
    if (dropped == nullptr || !dropped->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The line edit drops the whole text at the pointer: it gets the same
    // drop with the first line only.
    QString text = dropped->text();
    const ScopeGuard wipeText([&text]() noexcept { qt::WipeText(text); });
    if (Masked()) {
        // The line edit's drop would take each character as an undo entry.
        if (isReadOnly()) return event->ignore();
        const int at = cursorPositionAt(event->position().toPoint());
        QString line = FirstLine(text);
        const ScopeGuard wipeLine([&line]() noexcept { qt::WipeText(line); });
        QString key = this->text();
        key.insert(at, line);
        const ScopeGuard wipeKey([&key]() noexcept { qt::WipeText(key); });
        SetKeyUnrecorded(key, at + static_cast<int>(line.size()));
        event->acceptProposedAction();
        return;
    }
    QMimeData firstLine;
    firstLine.setText(FirstLine(text));
    QDropEvent drop(event->position(), event->possibleActions(), &firstLine, event->buttons(), event->modifiers(),
                    event->type());
    drop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

}  // namespace varnel::qt
