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

#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "commands/design.h"
#include "qt/appinfo.h"
#include "qt/mainform.h"
#include "qt/messageboxes.h"
#include "qt/windowplace.h"

using namespace Qt::Literals::StringLiterals;
namespace design = varnel::app::design;

namespace {

// A string_view need not end in a null byte, so its length goes along explicitly; the bytes are
// read as UTF-8.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The Qt class that plays each kind of control.
QString ClassOf(design::Kind kind) {
    // The names must match what QMetaObject::className() returns, namespace included, because
    // controls() compares the two strings.
    switch (kind) {
    case design::Kind::Label:
        return u"QLabel"_s;
    // A line edit that takes only the first line of a paste.
    case design::Kind::KeyBox:
        // A subclass reports its own name here only if it has Q_OBJECT; without the macro its
        // meta-object would be that of QLineEdit and the comparison would fail.
        return u"varnel::qt::KeyBox"_s;
    // A plain text edit that pastes nothing when nothing is offered.
    case design::Kind::TextArea:
        return u"varnel::qt::TextArea"_s;
    case design::Kind::Button:
        return u"QPushButton"_s;
    }
    // Reached only for a value that is none of the enumerators; the empty string then equals no
    // class name, so controls() fails for it.
    return {};
}

}  // namespace

// Each test function, and each data row of one, gets a window of its own: init() builds and shows
// it, cleanup() destroys it. A test may therefore resize the window, reveal the key or change the
// code page without putting anything back. The expected values come mostly from the tables in the
// design namespace, so a change there moves the window and these checks together.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // Holds a window only between init() and cleanup().
    std::unique_ptr<varnel::qt::MainWindow> form;

    // Finds a control by its object name. A missing one ends the whole run through qFatal, so
    // callers use the result without a null check; QVERIFY does not fit here, since it leaves the
    // function with a plain return and this one must return a pointer.
    template <typename Widget>
    Widget* Control(const char* name) {
        auto* widget = form->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) qFatal("no control %s", name);
        return widget;
    }

private slots:
    // Runs once, before the first window exists. It concerns the application as a whole, whose
    // name, version and icon several tests below read.
    void initTestCase() { varnel::qt::DescribeApplication(); }

    void init() {
        form = std::make_unique<varnel::qt::MainWindow>();
        form->show();
        // Showing a window is asynchronous on some platforms; waiting here lets the tests measure
        // and click a window that is really on the screen. If the wait fails, the test function is
        // not run.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // Destroys the window now, not at the next assignment in init(), which would build the new
    // window while the old one still stood.
    void cleanup() { form.reset(); }

    // Every control as the window's design has it.
    void controls_data() {
        QTest::addColumn<int>("index");
        // A row carries only the index, with which controls() looks the entry up again. The
        // std::string gives newRow the null-terminated name that a string_view does not promise.
        for (std::size_t i = 0; i < std::size(design::kControls); ++i)
            QTest::newRow(std::string(design::kControls[i].name).c_str()) << static_cast<int>(i);
    }

    void controls() {
        QFETCH(int, index);
        const design::Control& control = design::kControls[index];
        // Looked up as a plain QWidget, so that a control of the wrong class is still found and
        // then reported by the class comparison, not as missing.
        const auto* widget = form->findChild<QWidget*>(FromView(control.name));
        QVERIFY(widget != nullptr);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), ClassOf(control.kind));
        // The control must be a direct child of the window, because geometry() is relative to the
        // parent and the design's bounds are compared with it as they stand.
        QCOMPARE(widget->parentWidget(), form.get());
        const design::Rect& r = control.bounds;
        QCOMPARE(widget->geometry(), QRect(r.left, r.top, r.width, r.height));
        // The design's caption, with the mnemonic (Alt+ its first letter) of
        // each label and button.
        const QString caption = widget->property("text").toString();
        // Works on a copy, as remove() changes the string in place and the mnemonic check still
        // needs the ampersand. QPlainTextEdit has no "text" property, so the caption read from the
        // text area is empty and its content is checked separately below.
        QCOMPARE(QString(caption).remove(u'&'), FromView(control.caption));
        // The ampersand must come first, which makes at(1) the mnemonic letter: "&Encrypt" gives E
        // and Alt+E. With "En&crypt" the mnemonic would be Alt+C but at(1) would be n, and the
        // comparison would fail. Qt's key codes for letters are those of the capitals, hence
        // toUpper().
        if (control.kind == design::Kind::Label || control.kind == design::Kind::Button)
            QCOMPARE(QKeySequence::mnemonic(caption),
                     QKeySequence(Qt::ALT | Qt::Key(caption.at(1).toUpper().unicode())));
        if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) QCOMPARE(memo->toPlainText(), QString());
        if (control.kind != design::Kind::Label) QCOMPARE(widget->accessibleName(), FromView(control.accessible));
        QCOMPARE(widget->font().family(), FromView(control.font.face));
        QCOMPARE(widget->font().pointSize(), control.font.points);
    }

    void formFont() {
        QCOMPARE(form->font().family(), FromView(design::kFormFont.face));
        QCOMPARE(form->font().pointSize(), design::kFormFont.points);
    }

    void window() {
        QCOMPARE(form->objectName(), FromView(design::kFormName));
        QCOMPARE(form->windowTitle(), QStringLiteral("Varnel"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Varnel"));
        const QSize size(design::kClientWidth, design::kClientHeight);
        QCOMPARE(form->size(), size);
        // The design's size is the smallest the window may take, while QWIDGETSIZE_MAX is Qt's
        // value for no upper limit.
        QCOMPARE(form->minimumSize(), size);
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    }

    // A larger window gives the text area the room; the other controls stay.
    void textAreaTakesTheRoomOfALargerWindow() {
        // The geometries are read right after resize(), with no wait, so the controls must be in
        // place by the time it returns.
        form->resize(design::kClientWidth + 200, design::kClientHeight + 100);
        for (const design::Control& control : design::kControls) {
            const auto* widget = form->findChild<QWidget*>(FromView(control.name));
            const design::Rect& r = control.bounds;
            const QRect designed(r.left, r.top, r.width, r.height);
            QCOMPARE(widget->geometry(),
                     control.kind == design::Kind::TextArea ? designed.adjusted(0, 0, 200, 100) : designed);
        }
        // resize() holds a size below the minimum to the minimum, so the window comes back to
        // exactly the design's size.
        form->resize(design::kClientWidth - 100, design::kClientHeight - 100);
        QCOMPARE(form->size(), QSize(design::kClientWidth, design::kClientHeight));
    }

    // Where the window opens: centred on the screen's available area, and
    // inside it; on a screen too small for it, its top left corner (the
    // title, the key box) at the area's.
    void openingPlace_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        // Half the spare room on each side, rounded down: (1024 - 667) / 2 = 178 and (768 - 480) /
        // 2 = 144.
        QTest::newRow("fits") << QSize(667, 480) << QRect(0, 0, 1024, 768) << QPoint(178, 144);
        // The area's own origin is added: 30 + (738 - 480) / 2 = 159.
        QTest::newRow("fits, panel at the top") << QSize(667, 480) << QRect(0, 30, 1024, 738) << QPoint(178, 159);
        // The same sideways: 1024 + (1280 - 667) / 2 = 1330.
        QTest::newRow("second screen") << QSize(667, 480) << QRect(1024, 0, 1280, 1024) << QPoint(1330, 272);
        // Each direction is decided by itself. The width 667 exceeds 640, so x is the area's left
        // edge, 0; the height still fits, so y is 16 + (496 - 480) / 2 = 24.
        QTest::newRow("2x on 1280x1024, panel") << QSize(667, 480) << QRect(0, 16, 640, 496) << QPoint(0, 24);
        QTest::newRow("too narrow only") << QSize(667, 480) << QRect(0, 0, 600, 900) << QPoint(0, 210);
        // Here only the height is too large, so y is the area's top, 20, and x is 10 + (900 - 667)
        // / 2 = 126.
        QTest::newRow("too low only") << QSize(667, 480) << QRect(10, 20, 900, 400) << QPoint(126, 20);
    }

    void openingPlace() {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        // The function takes plain sizes and rectangles, so these cases need no such screens;
        // centredOnScreen() checks the real window.
        QCOMPARE(varnel::qt::OpeningPlace(frame, available), place);
    }

    void centredOnScreen() {
        const QRect screen = form->screen()->availableGeometry();
        // Measures the frame, title bar included, and not the client area, whose centre lies lower
        // when there is a title bar.
        const QPoint offset = form->frameGeometry().center() - screen.center();
        // The tolerance takes up the rounding of halves to whole pixels: an offset of (1, 1) has
        // length 2 and passes, (2, 1) has 3 and fails.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void textArea() {
        const auto* memo = Control<QPlainTextEdit>("Memo");
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Tab must leave the text area and not type a tab character, or the round in tabOrder()
        // would stop there.
        QVERIFY(memo->tabChangesFocus());
        QVERIFY(!memo->isReadOnly());
    }

    // The code page in use shows without a menu: the key box tells a screen
    // reader how long a key may be in it, the text area's tooltip names it.
    void codePageShown_data() {
        QTest::addColumn<unsigned>("codePage");
        QTest::addColumn<QString>("described");
        QTest::newRow("Thai, at first") << 0u << u"code page 874 (Thai)"_s;
        QTest::newRow("Western") << 1252u << u"code page 1252 (Western)"_s;
        QTest::newRow("UTF-8") << 65001u << u"code page 65001 (UTF-8)"_s;
    }

    void codePageShown() {
        QFETCH(unsigned, codePage);
        QFETCH(QString, described);
        // Zero stands for leaving the code page alone, so the first row checks what a new window
        // starts with.
        if (codePage != 0) form->SetCodePage(codePage);
        QCOMPARE(Control<QLineEdit>("Edit")->accessibleDescription(), u"The key: 1 to 56 bytes in "_s + described);
        QString tip = described;
        // The description stands mid-sentence in the key box but opens the tooltip: "code page 874
        // (Thai)" becomes "Code page 874 (Thai)".
        tip[0] = tip[0].toUpper();
        QCOMPARE(Control<QPlainTextEdit>("Memo")->toolTip(), tip);
        QCOMPARE(form->windowTitle(), u"Varnel"_s);
    }

    // Tab goes round the controls that take the focus in the design's order.
    void tabOrder() {
        QStringList order;
        for (const design::Control& control : design::kControls)
            if (control.kind != design::Kind::Label) order << FromView(control.name);
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // window must be active before the first key click.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->findChild<QWidget*>(order.front())->setFocus();
        // Runs up to and including size() to check that Tab wraps round: with three controls, i =
        // 3 expects order[3 % 3], the first one again.
        for (qsizetype i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i % order.size()]);
        }
    }

    void programIcon() {
        const QList<QSize> sizes = form->windowIcon().availableSizes();
        for (const int side : {16, 32, 48, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
        // A window without an icon of its own reports the application's, so the two must agree;
        // only the sizes are compared here, not the pictures.
        QCOMPARE(QGuiApplication::windowIcon().availableSizes(), sizes);
    }

    void applicationInfo() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Varnel"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(VARNEL_PROJECT_VERSION));
        // The name of the installed desktop entry, the icon and the AppStream
        // metadata (the package check sees that they agree).
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.varnel.Varnel"));
    }

    // The names come from the design (controls()); each also says what it is for.
    void accessibleDescriptions() {
        for (const design::Control& control : design::kControls) {
            if (control.kind == design::Kind::Label) continue;
            const auto* widget = form->findChild<QWidget*>(FromView(control.name));
            QVERIFY(!widget->accessibleDescription().isEmpty());
        }
    }

    // The buddy is what makes the label's mnemonic work: Alt and its letter move the focus there.
    // Asking for a QWidget gives both sides of QCOMPARE the same pointer type.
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
        // Triggering a checkable action toggles it, so the second trigger must bring the mask
        // back.
        reveal->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        reveal->trigger();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    void ctrlHRevealsTheKey() {
        auto* edit = Control<QLineEdit>("Edit");
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The shortcut must work from the text area as well as from the key box. The second press
        // in each round masks the key again, so the next round starts from the same state.
        for (const char* focus : {"Edit", "Memo"}) {
            Control<QWidget>(focus)->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        }
    }

    void keyContextMenuOffersTheRevealAction() {
        // The caller owns the menu, but the reveal action in it is the window's own, the same
        // object that the shortcut triggers.
        const std::unique_ptr<QMenu> menu = form->CreateKeyContextMenu();
        const QList<QAction*> actions = menu->actions();
        // Asks for at least one entry ahead of the separator and the reveal action, and keeps the
        // index size() - 2 below in range.
        QVERIFY(actions.size() > 2);
        QCOMPARE(actions.last(), form->RevealKeyAction());
        QVERIFY(actions[actions.size() - 2]->isSeparator());
    }

    void errorBoxShowsMessageCaptionAndInformativeLine() {
        const varnel::qt::BoxText text{QStringLiteral("Varnel"), QStringLiteral("Message."),
                                       QStringLiteral("Line 2 ...")};
        // The box is built but not run, so its properties can be read without anyone answering it.
        const auto box = varnel::qt::QtMessageBoxes::MakeErrorBox(form.get(), text);
        QCOMPARE(box->windowTitle(), text.caption);
        QCOMPARE(box->text(), text.text);
        QCOMPARE(box->informativeText(), text.informative);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // The wrapping turns the single button into the flags type that standardButtons() returns,
        // as QCOMPARE wants both sides alike.
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void questionBoxDefaultsToCancel() {
        const varnel::qt::BoxText text{QStringLiteral("Varnel"), QStringLiteral("Question?"),
                                       QStringLiteral("Line 1 ...")};
        const auto box =
            varnel::qt::QtMessageBoxes::MakeQuestionBox(form.get(), text, QStringLiteral("Decrypt anyway"));
        QCOMPARE(box->windowTitle(), text.caption);
        QCOMPARE(box->text(), text.text);
        QCOMPARE(box->informativeText(), text.informative);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // Enter presses the default button, while Esc or closing the box counts as the escape
        // button; with Cancel as both, only a deliberate choice proceeds.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        // Found by role, since the proceed button is not a standard one and the order of the
        // buttons depends on the platform.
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
        // Confirm() blocks in the box's own event loop, so the answer has to come from a timer
        // that is started beforehand and fires inside that loop.
        connect(&answer, &QTimer::timeout, this, [&answer, clickProceed] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up at the first tick; the timer then simply tries again 10 ms
            // later.
            if (box == nullptr) return;
            // Stopped before answering, so that a later tick cannot answer a second time.
            answer.stop();
            if (clickProceed)
                QTest::mouseClick(box->findChild<QPushButton*>(u"Proceed"_s), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start(10);
        varnel::qt::QtMessageBoxes boxes;
        // The flag is also the expected result: true only for the proceed button, false when Enter
        // takes Cancel.
        QCOMPARE(boxes.Confirm(form.get(), {QStringLiteral("Varnel"), QStringLiteral("?"), QString()},
                               QStringLiteral("Decrypt anyway")),
                 clickProceed);
    }
};

// Makes the QApplication that widgets need and runs the private slots; the moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
