#include "qt/inputguard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace varnel::qt {
namespace {

// The windows guarded now; the program's one thread alone touches them.
std::vector<const QWidget*>& GuardedWindows() {
    static std::vector<const QWidget*> windows;
    return windows;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

InputGuard::InputGuard(QWidget* window) : window_(window) {
    if (window_ == nullptr) return;
    GuardedWindows().push_back(window_);
    QCoreApplication::instance()->installEventFilter(this);
}

InputGuard::~InputGuard() {
    std::vector<const QWidget*>& windows = GuardedWindows();
    if (const auto at = std::find(windows.begin(), windows.end(), window_); at != windows.end()) windows.erase(at);
}

bool InputGuard::Guards(const QWidget* widget) {
    if (widget == nullptr) return false;
    const std::vector<const QWidget*>& windows = GuardedWindows();
    return std::find(windows.begin(), windows.end(), widget->window()) != windows.end();
}

bool InputGuard::eventFilter(QObject* receiver, QEvent* event) {
    if (!IsInput(event->type()) || !IsWindowsOwn(receiver)) return false;
    // Taken as a control's own key, so that no shortcut of the window fires.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
}

// The window, its window system window or a control in it; not the progress
// dialog or a box, which are windows of their own.
bool InputGuard::IsWindowsOwn(QObject* receiver) const {
    if (receiver == window_->windowHandle()) return true;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && (widget == window_ || window_->isAncestorOf(widget));
}

}  // namespace varnel::qt
