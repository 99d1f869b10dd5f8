#include "qt/clipboardhygiene.h"

#include <QClipboard>
#include <QGuiApplication>

namespace varnel::qt {

// ownsSelection() and ownsClipboard() ask nothing of the data: a large
// selection is not converted to be given up.
void GiveUpSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
}

void GiveUpClipboardAndSelection() {
    GiveUpSelection();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) clipboard->clear(QClipboard::Clipboard);
}

}  // namespace varnel::qt
