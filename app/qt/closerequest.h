#pragma once
// The window manager's request to close a window, read from the window
// system's own event. Qt drops that request for a window that a modal dialog
// blocks, before any handler of the window sees it.

#include <QByteArray>

namespace varnel::qt {

// Whether a native event (QWidget::nativeEvent) asks to close the window that
// gets it: WM_DELETE_WINDOW on X11. False on any other platform.
bool IsCloseRequest(const QByteArray& eventType, const void* message);

}  // namespace varnel::qt
