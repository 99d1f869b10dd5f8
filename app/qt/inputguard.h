#pragma once
// Keeps the user's input away from a window while a command works, as a
// modal dialog would, and leaves the window itself unblocked: Qt drops a
// close request for a window that a modal dialog blocks before the window
// sees it, as Qt's Wayland window decoration sends its close button's. The
// command's progress dialog and boxes are windows of their own and take
// input as usual.

#include <QObject>

class QEvent;
class QWidget;

namespace varnel::qt {

class InputGuard final : public QObject {
public:
    explicit InputGuard(QWidget* window);
    ~InputGuard() override;
    InputGuard(const InputGuard&) = delete;
    InputGuard& operator=(const InputGuard&) = delete;

    // Whether a guard keeps input away from the window of widget now.
    static bool Guards(const QWidget* widget);

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool IsWindowsOwn(QObject* receiver) const;

    QWidget* window_;
};

}  // namespace varnel::qt
