#include "qt/clipboardhygiene.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace varnel::qt {

// ownsSelection() and ownsClipboard() ask nothing of the data: a large
// selection is not converted to be given up.
void GiveUpSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
}

// A Wayland compositor keeps a copy of the clipboard for when its owner has
// gone (Weston does, and GNOME's), and offers that copy again once the
// clipboard is cleared: there the program's own offer is replaced by an empty
// one instead, of which the compositor keeps nothing and which ends with the
// program.
void GiveUpClipboardAndSelection() {
    GiveUpSelection();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard()) return;
    if (QGuiApplication::platformName() == QStringLiteral("wayland"))
        clipboard->setMimeData(std::make_unique<QMimeData>().release(), QClipboard::Clipboard);  // the clipboard's now
    else
        clipboard->clear(QClipboard::Clipboard);
}

}  // namespace varnel::qt
