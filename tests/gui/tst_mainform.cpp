// The main window as a form: its controls, geometry, fonts, window settings,
// tab order, the key box's reveal action, and the real message boxes.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "appinfo.h"
#include "mainform.h"
#include "messageboxes.h"

using namespace Qt::Literals::StringLiterals;

// Builds a new TForm1 for each test and data row, shows it, and compares its controls, window
// settings and keyboard behaviour with fixed expected values. Tests with a matching _data slot
// take their rows from it. Controls are found by object name, through Control or findChild, so
// those names are part of what is checked. The error and question boxes are inspected after being
// built but not run, while the Confirm test runs a real modal box that a timer answers.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Owned here alone, not by a Qt parent. Pointers from Control belong to the form and are dead
    // after cleanup, so a test must not keep them.
    std::unique_ptr<TForm1> form;

    template <typename Widget>
    Widget* Control(const char* name) {
        // findChild matches the type as well as the name, so a control of an unrelated class also
        // gives null. A derived class matches: the KeyBox is found as a QLineEdit. qFatal ends the
        // whole run, because QVERIFY contains a plain return and cannot be used in a function that
        // returns a value.
        auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) qFatal("no control %s", name);
        return widget;
    }

private slots:
    // Qt Test calls this once, before the first init, so the application-wide settings are in
    // place before a form is made.
    void initTestCase() { varnel::app::DescribeApplication(); }

    void init() {
        form = std::make_unique<TForm1>();
        form->show();
        // Showing a window is asynchronous. Without the wait, the geometry and focus checks could
        // run before the window system has placed the window. If this fails, Qt Test does not run
        // the test function.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        // Relative to the form. The Memo starts at y 52 and is 405 high, so it ends at 457, the
        // form's height, and its width of 665 is the form's full width.
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("LabelKey") << u"LabelKey"_s << u"QLabel"_s << QRect(8, 17, 19, 14) << u"Key"_s;
        // A line edit that takes only the first line of a paste.
        QTest::newRow("Edit") << u"Edit"_s << u"varnel::app::KeyBox"_s << QRect(36, 14, 456, 21) << u""_s;
        // A plain text edit that pastes nothing when nothing is offered.
        QTest::newRow("Memo") << u"Memo"_s << u"varnel::app::TextArea"_s << QRect(0, 52, 665, 405) << u""_s;
        QTest::newRow("Encrypt") << u"Encrypt"_s << u"QPushButton"_s << QRect(505, 14, 70, 23) << u"Encrypt"_s;
        QTest::newRow("Decrypt") << u"Decrypt"_s << u"QPushButton"_s << QRect(585, 14, 70, 23) << u"Decrypt"_s;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        const auto* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // Gives the object's real class with its namespaces, so a plain QLineEdit in place of the
        // KeyBox would fail here.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(widget->parentWidget(), form.get());
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->property("text").toString(), caption);
        // QPlainTextEdit calls its property plainText, not text. The generic lookup above then
        // yields an empty string whatever the memo holds, so its content needs this second
        // comparison.
        if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) QCOMPARE(memo->toPlainText(), caption);
    }

    void fonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::newRow("Form1") << u"Form1"_s << u"Arial"_s;
        QTest::newRow("LabelKey") << u"LabelKey"_s << u"Arial"_s;
        QTest::newRow("Edit") << u"Edit"_s << u"MS Sans Serif"_s;
        QTest::newRow("Memo") << u"Memo"_s << u"MS Sans Serif"_s;
        QTest::newRow("Encrypt") << u"Encrypt"_s << u"Arial"_s;
        QTest::newRow("Decrypt") << u"Decrypt"_s << u"Arial"_s;
    }

    void fonts() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        // findChild looks only below the form and would not find the form itself, so the Form1 row
        // takes the pointer directly.
        const QWidget* widget = name == QStringLiteral("Form1") ? form.get() : form->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // family() returns the name that was asked for, not the font the system put in its place,
        // so this holds on machines without these fonts.
        QCOMPARE(widget->font().family(), family);
        QCOMPARE(widget->font().pointSize(), 8);
    }

    void window() {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Varnel"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Varnel"));
        QCOMPARE(form->size(), QSize(665, 457));
        // Equal minimum and maximum sizes keep the user from resizing the window, which fits with
        // the absent maximize button checked below.
        QCOMPARE(form->minimumSize(), QSize(665, 457));
        QCOMPARE(form->maximumSize(), QSize(665, 457));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    }

    void centredOnScreen() {
        const QRect screen = form->screen()->availableGeometry();
        const QPoint offset = form->frameGeometry().center() - screen.center();
        // The length is |x| + |y|, which leaves room for integer rounding of the centres: an
        // offset of 1,1 passes, 2,1 fails.
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void textArea() {
        const auto* memo = Control<QPlainTextEdit>("Memo");
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Without this, Tab would insert a tab character in the memo and tabOrder could not get
        // past it.
        QVERIFY(memo->tabChangesFocus());
        QVERIFY(!memo->isReadOnly());
    }

    void tabOrder() {
        // focusWidget() is null while no window of the application is active, so the key clicks
        // below depend on this wait.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Control<QLineEdit>("Edit")->setFocus();
        // Each Tab goes to the widget that the previous one reached, so one wrong stop fails the
        // test. The final Edit shows that the chain closes after Decrypt.
        for (const char* next : {"Memo", "Encrypt", "Decrypt", "Edit"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Control<QWidget>(next));
        }
    }

    void programIcon() {
        const QList<QSize> sizes = form->windowIcon().availableSizes();
        for (const int side : {16, 32, 48, 256}) QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // Compares the lists of sizes, not the pixels.
        QCOMPARE(QGuiApplication::windowIcon().availableSizes(), sizes);
    }

    void applicationInfo() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Varnel"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
        // Lower case and without the .desktop suffix, unlike the application name above.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("varnel"));
    }

    void accessibleNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        // The accessible name is the caption of the label beside the box, not the object name.
        QTest::newRow("Edit") << u"Edit"_s << u"Key"_s;
        QTest::newRow("Memo") << u"Memo"_s << u"Text"_s;
        QTest::newRow("Encrypt") << u"Encrypt"_s << u"Encrypt"_s;
        QTest::newRow("Decrypt") << u"Decrypt"_s << u"Decrypt"_s;
    }

    void accessibleNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        const auto* widget = form->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->accessibleName(), accessibleName);
        // Only the presence of a description is required, so its wording can change freely.
        QVERIFY(!widget->accessibleDescription().isEmpty());
    }

    void keyLabelNamesTheKeyBox() { QCOMPARE(Control<QLabel>("LabelKey")->buddy(), Control<QWidget>("Edit")); }

    void keyIsMaskedUntilRevealed() {
        auto* edit = Control<QLineEdit>("Edit");
        QAction* reveal = form->RevealKeyAction();
        QVERIFY(reveal != nullptr);
        QVERIFY(edit->actions().contains(reveal));
        QVERIFY(reveal->isCheckable());
        QVERIFY(!reveal->isChecked());
        QVERIFY(!reveal->icon().isNull());
        QVERIFY(!reveal->text().isEmpty());
        QCOMPARE(reveal->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // Triggering a checkable action flips its state: the first call checks it and shows the
        // key, the second unchecks it and masks the key again. The checks above establish the
        // unchecked start that this order relies on.
        reveal->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        reveal->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    void ctrlHRevealsTheKey() {
        auto* edit = Control<QLineEdit>("Edit");
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Starting from the Memo as well proves that the shortcut reaches beyond the key box. Two
        // presses per round leave the key masked for the next one.
        for (const char* focus : {"Edit", "Memo"}) {
            Control<QWidget>(focus)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        }
    }

    void keyContextMenuOffersTheRevealAction() {
        const std::unique_ptr<QMenu> menu = form->CreateKeyContextMenu();
        const QList<QAction*> actions = menu->actions();
        // At least one other entry must come before the separator and the reveal action. This also
        // keeps the size() - 2 index below in range.
        QVERIFY(actions.size() > 2);
        // The same object as the form's action, not a copy, so the menu entry and the shortcut
        // share one checked state.
        QCOMPARE(actions.last(), form->RevealKeyAction());
        QVERIFY(actions[actions.size() - 2]->isSeparator());
    }

    void errorBoxShowsMessageCaptionAndInformativeLine() {
        const varnel::app::BoxText text{QStringLiteral("Varnel"), QStringLiteral("Message."), QStringLiteral("Line 2 ...")};
        // Only builds the box. Running it would block the test until somebody answered.
        const auto box = varnel::app::QtMessageBoxes::MakeErrorBox(form.get(), text);
        QCOMPARE(box->windowTitle(), text.caption);
        QCOMPARE(box->text(), text.text);
        QCOMPARE(box->informativeText(), text.informative);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void questionBoxDefaultsToCancel() {
        const varnel::app::BoxText text{QStringLiteral("Varnel"), QStringLiteral("Question?"), QStringLiteral("Line 1 ...")};
        const auto box = varnel::app::QtMessageBoxes::MakeQuestionBox(form.get(), text, QStringLiteral("Decrypt anyway"));
        QCOMPARE(box->windowTitle(), text.caption);
        QCOMPARE(box->text(), text.text);
        QCOMPARE(box->informativeText(), text.informative);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // Enter and Escape both lead to Cancel, so going on takes a deliberate choice of the other
        // button.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        // The proceed button has its own caption and is no standard button, so it is looked up by
        // its role.
        const auto proceed = std::find_if(buttons.begin(), buttons.end(), [&](QAbstractButton* b) {
            return box->buttonRole(b) == QMessageBox::AcceptRole;
        });
        QVERIFY(proceed != buttons.end());
        QCOMPARE((*proceed)->text(), QStringLiteral("Decrypt anyway"));
    }

    void confirmAnswersAsTheUserChose_data() {
        QTest::addColumn<bool>("clickProceed");
        QTest::newRow("Enter takes the default, Cancel") << false;
        QTest::newRow("Decrypt anyway") << true;
    }

    void confirmAnswersAsTheUserChose() {
        QFETCH(bool, clickProceed);
        // Answers the box as soon as it is up.
        QTimer answer;
        // Confirm does not return until the box is answered, so the answer has to be arranged
        // beforehand. The timer fires inside the event loop that the modal box runs.
        connect(&answer, &QTimer::timeout, this, [&answer, clickProceed] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up at the first tick. The timer repeats every 10 ms, so returning
            // here means trying again.
            if (box == nullptr) return;
            // Stopped before the click, so that no later tick answers a second time.
            answer.stop();
            // The button is found by its object name, not its caption. In the other case Return
            // goes to the box itself, which presses its default button.
            if (clickProceed)
                QTest::mouseClick(box->findChild<QPushButton*>(u"Proceed"_s), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start(10);
        varnel::app::QtMessageBoxes boxes;
        // Confirm must return true for the proceed button and false for the default.
        QCOMPARE(boxes.Confirm(form.get(), {QStringLiteral("Varnel"), QStringLiteral("?"), QString()},
                               QStringLiteral("Decrypt anyway")),
                 clickProceed);
    }
};

QTEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
