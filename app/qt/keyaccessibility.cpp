#include "qt/keyaccessibility.h"

#include <QAccessible>
#include <QStyle>

#include "cipher/wipe.h"
#include "qt/keybox.h"

namespace varnel::qt {
namespace {

// The handler that was there before, none by default: events then go on to
// the platform's accessibility bridge.
QAccessible::UpdateHandler previousHandler = nullptr;
bool installed = false;

void PassOn(QAccessibleEvent* event) {
    if (previousHandler != nullptr) return previousHandler(event);
    // Qt offers the platform's bridge no public way in but
    // updateAccessibility with no handler installed: this one steps aside
    // for the one event.
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
    const ScopeGuard reinstall([self]() noexcept { QAccessible::installUpdateHandler(self); });
    QAccessible::updateAccessibility(event);
}

// As many of the box's mask characters as text has characters.
QString Masked(const KeyBox& box, const QString& text) {
    const int mask = box.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &box);
    return QString(text.size(), QChar(static_cast<char16_t>(mask)));
}

const KeyBox* MaskedKeyBox(const QAccessibleEvent& event) {
    const auto* box = qobject_cast<const KeyBox*>(event.object());
    return box != nullptr && box->echoMode() != QLineEdit::Normal ? box : nullptr;
}

void MaskKeyBoxEvent(QAccessibleEvent* event) {
    const KeyBox* box = MaskedKeyBox(*event);
    if (box == nullptr) return PassOn(event);
    const bool textEvent = event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextRemoved ||
                           event->type() == QAccessible::TextUpdated;
    if (textEvent && box->Scrubbing()) return;
    QObject* const object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(object, inserted->changePosition(), Masked(*box, inserted->textInserted()));
        masked.setCursorPosition(inserted->cursorPosition());
        return PassOn(&masked);
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(object, removed->changePosition(), Masked(*box, removed->textRemoved()));
        masked.setCursorPosition(removed->cursorPosition());
        return PassOn(&masked);
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        // The box empties its undo history by setting the key it holds
        // again (qt/keybox.h), which changes nothing to be announced.
        if (updated->textRemoved() == updated->textInserted()) return;
        QAccessibleTextUpdateEvent masked(object, updated->changePosition(), Masked(*box, updated->textRemoved()),
                                          Masked(*box, updated->textInserted()));
        masked.setCursorPosition(updated->cursorPosition());
        return PassOn(&masked);
    }
    default:
        return PassOn(event);
    }
}

}  // namespace

void MaskKeyBoxAccessibility() {
    if (installed) return;
    previousHandler = QAccessible::installUpdateHandler(&MaskKeyBoxEvent);
    installed = true;
}

}  // namespace varnel::qt
