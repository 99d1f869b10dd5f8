// The window on Qt's Wayland platform, in a Weston compositor of the test's
// own (run_on_weston.sh): the boxes that the window really shows are
// attached to it (the compositor is told that the window is their parent,
// and keeps them with it) rather than windows of their own; a close request
// while a command asks its question stops the command once answered and
// closes the window, delivered as Qt's Wayland decoration delivers its close
// button's, which Qt drops for a window that a modal box blocks.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

#include "qt/appinfo.h"
#include "qt/mainform.h"
#include "qt/messageboxes.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// What the test saw of the box that the window showed.
struct BoxSeen {
    QString name;
    const QWindow* transientParent = nullptr;
};

}  // namespace

class WaylandTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    // The box on the screen: modal, or a command's, which does not block the window.
    static QMessageBox* ShownBox() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) return box;
        return nullptr;
    }

    // Does what, with the window's real boxes; notes the first box once it
    // is on the screen, calls whileShown and closes the box as Cancel or
    // Escape would.
    BoxSeen WatchBox(const std::function<void()>& what, const std::function<void()>& whileShown = {}) {
        form->SetMessageBoxes(std::make_unique<varnel::qt::QtMessageBoxes>());
        boxes = nullptr;  // the fake one is gone
        BoxSeen seen;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* box = ShownBox();
            if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return;
            seen.name = box->objectName();
            seen.transientParent = box->windowHandle()->transientParent();
            if (whileShown) whileShown();
            box->reject();
        });
        watch.start();
        what();
        return seen;
    }

private slots:
    void initTestCase() {
        varnel::qt::DescribeApplication();
        QVERIFY2(QGuiApplication::platformName() == u"wayland"_s, "run on Wayland: run_on_weston.sh");
    }

    void init() { QVERIFY(Open()); }

    void cleanup() {
        const bool burnt = !form->Cipher().KeySet();
        form.reset();
        QVERIFY(burnt);
    }

    void boxesAreAttachedToTheWindow_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("box");
        QTest::newRow("key error") << 0 << u"ErrorBox"_s;
        QTest::newRow("wrong key question") << 1 << u"QuestionBox"_s;
        QTest::newRow("file not opened") << 2 << u"ErrorBox"_s;
    }

    void boxesAreAttachedToTheWindow() {
        QFETCH(int, what);
        QFETCH(QString, box);
        const QString cipher = Encrypted(u"right key"_s, u"some text"_s);
        const BoxSeen seen = WatchBox([&] {
            switch (what) {
            case 0:
                SetText(u"some text"_s);
                form->EncryptClick();
                break;
            case 1:
                SetKey(u"wrong key"_s);
                SetText(cipher);
                form->DecryptClick();
                break;
            default:
                form->OpenFile(u"/nonexistent/varnel-wayland-test.txt"_s);
                break;
            }
        });
        QCOMPARE(seen.name, box);
        QVERIFY(seen.transientParent != nullptr);
        QCOMPARE(seen.transientParent, form->windowHandle());
    }

    void closeWhileACommandAsksStopsItAndClosesTheWindow() {
        const QString cipher = Encrypted(u"right key"_s, u"some text"_s);
        SetKey(u"wrong key"_s);
        SetText(cipher);
        const BoxSeen seen =
            WatchBox([&] { form->DecryptClick(); },
                     [&] {
                         QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                             form->windowHandle());
                     });
        QCOMPARE(seen.name, u"QuestionBox"_s);
        QVERIFY(!form->isVisible());
        QCOMPARE(Text(), cipher);
    }
};

QTEST_MAIN(WaylandTest)
#include "wayland_test.moc"
