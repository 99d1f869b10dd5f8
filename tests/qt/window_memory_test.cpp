// What the window keeps in its process's memory, as another program of the
// user reads it: after a command, the text and the one Undo step, nothing
// older; after the key box is cleared and a new key typed, nothing of the old
// key. The texts are typed a key at a time and only ever held as ASCII
// by the test, so that no copy of the test's own counts as found.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <string_view>

#include "platform/qt/qtwipe.h"
#include "process_memory.h"
#include "qt/appinfo.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::string_view kFirstLine = "qzFirstPlainLine7Wv";
constexpr std::string_view kSecondLine = "qzSecondPlainLine4Rm";
constexpr std::string_view kOldKey = "OldKeyQ7vX2pLm9T";
constexpr std::string_view kNewKey = "NewKey3b";
// Any stretch of the old key this long, at any spacing, counts as found.
constexpr std::size_t kKeyStretch = 6;
constexpr std::size_t kLargestStride = 64;

}  // namespace

class WindowMemoryTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    static void Type(QWidget* widget, std::string_view ascii) {
        for (const char c : ascii) QTest::keyClick(widget, c);
    }

    static std::size_t StretchesOfTheOldKey() {
        return varnel::test::CountInMemory(kOldKey, kKeyStretch, kLargestStride);
    }

    // The text, compared without a copy of it left behind.
    bool TextIs(std::string_view ascii) const {
        QString text = Text();
        const bool same = text == QLatin1String(ascii.data(), static_cast<qsizetype>(ascii.size()));
        varnel::qt::WipeText(text);
        return same;
    }

private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }

    // The program's heap wipes every block freed, the toolkit's too, where
    // the program cannot reach to wipe them: a string let go, one that grew
    // and so moved, one that shrank. Small, medium and page-sized blocks.
    void freedBlocksAreWiped_data() {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("grown");
        QTest::addColumn<bool>("shrunk");
        for (const int repeats : {1, 40, 3000}) {
            QTest::addRow("%d times, freed", repeats) << repeats << false << false;
            QTest::addRow("%d times, grown", repeats) << repeats << true << false;
            QTest::addRow("%d times, shrunk", repeats) << repeats << false << true;
        }
    }

    void freedBlocksAreWiped() {
        QFETCH(int, repeats);
        QFETCH(bool, grown);
        QFETCH(bool, shrunk);
        {
            QString text = QString::fromLatin1(kFirstLine.data(), qsizetype(kFirstLine.size())).repeated(repeats);
            QVERIFY(varnel::test::CountInMemory(kFirstLine, kFirstLine.size()) >= std::size_t(repeats));
            if (grown) text.resize(text.size() * 4 + 4096, u' ');
            if (shrunk) {
                text.truncate(0);
                text.squeeze();
            }
        }
        QCOMPARE(varnel::test::CountInMemory(kFirstLine, kFirstLine.size()), std::size_t{0});
    }

    void init() { QVERIFY(OpenActive()); }

    void cleanup() { QVERIFY(Close()); }

    // Two lines typed (or, for a large text, loaded: many copies of them,
    // which the window keeps in pages of their own), Encrypt, Decrypt, all
    // of it replaced by "x", Encrypt: neither line may be anywhere in
    // memory, while one Undo still brings back "x".
    void earlierTextsLeaveMemory_data() {
        QTest::addColumn<int>("copies");
        QTest::newRow("typed") << 0;
        QTest::newRow("loaded, about 1 MB") << 12000;
    }

    void earlierTextsLeaveMemory() {
        QFETCH(int, copies);
        Edit()->setText(u"key"_s);
        Memo()->setFocus();
        if (copies > 0) {
            // The test's own copy of the lines is wiped once the text area has taken them.
            QString text = (QLatin1String(kFirstLine.data(), qsizetype(kFirstLine.size())) + u'\n' +
                            QLatin1String(kSecondLine.data(), qsizetype(kSecondLine.size())) + u'\n')
                               .repeated(copies);
            Memo()->setPlainText(text);
            varnel::qt::WipeText(text);
        }
        Type(Memo(), kFirstLine);
        QTest::keyClick(Memo(), Qt::Key_Return);
        Type(Memo(), kSecondLine);
        QVERIFY(varnel::test::CountInMemory(kFirstLine, kFirstLine.size()) > 0);  // the search finds the text shown

        Encrypt();
        Decrypt();
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Memo(), 'x');
        Encrypt();
        QVERIFY(NoBoxes());

        QCOMPARE(varnel::test::CountInMemory(kFirstLine, kFirstLine.size()), std::size_t{0});
        QCOMPARE(varnel::test::CountInMemory(kSecondLine, kSecondLine.size()), std::size_t{0});
        Memo()->undo();
        QVERIFY(TextIs("x"));
        QVERIFY(!Memo()->document()->isUndoAvailable());
    }

    // A key typed into the masked box and used, then taken out in one of
    // the ways a person does it and a new one typed and used: no stretch of
    // the old key may be anywhere in memory, as a string or as the box's
    // undo entries.
    void oldKeyLeavesMemory_data() {
        QTest::addColumn<bool>("typedShown");   // the old key typed while shown (Ctrl+H), then masked
        QTest::addColumn<QStringList>("keys");  // pressed to take the old key out
        const QStringList selectAllAndDelete{u"Ctrl+A"_s, u"Backspace"_s};
        QTest::newRow("Ctrl+A, Backspace") << false << selectAllAndDelete;
        QTest::newRow("Ctrl+A, Delete") << false << QStringList{u"Ctrl+A"_s, u"Del"_s};
        QTest::newRow("Ctrl+A, typed over") << false << QStringList{u"Ctrl+A"_s};
        QTest::newRow("Shift+Home, Backspace") << false << QStringList{u"Shift+Home"_s, u"Backspace"_s};
        QTest::newRow("Ctrl+Backspace") << false << QStringList{u"Ctrl+Backspace"_s};
        QTest::newRow("Ctrl+Z") << false << QStringList{u"Ctrl+Z"_s};
        QTest::newRow("Backspace each") << false << QStringList(qsizetype(kOldKey.size()), u"Backspace"_s);
        QTest::newRow("typed shown, masked, Ctrl+A, Backspace") << true << selectAllAndDelete;
    }

    void oldKeyLeavesMemory() {
        QFETCH(bool, typedShown);
        QFETCH(QStringList, keys);
        Memo()->setPlainText(u"hello"_s);
        Edit()->setFocus();
        if (typedShown) form->RevealKeyAction()->trigger();
        Type(Edit(), kOldKey);
        if (typedShown) form->RevealKeyAction()->trigger();
        QVERIFY(StretchesOfTheOldKey() > 0);  // the search finds the key the box holds
        Encrypt();

        Edit()->setFocus();
        for (const QString& key : keys) QTest::keySequence(Edit(), QKeySequence(key));
        Type(Edit(), kNewKey);
        QCOMPARE(Edit()->text().size(), qsizetype(kNewKey.size()));
        Encrypt();
        QVERIFY(NoBoxes());

        QCOMPARE(StretchesOfTheOldKey(), std::size_t{0});
        QVERIFY(!Edit()->isUndoAvailable());
    }
};

QTEST_MAIN(WindowMemoryTest)
#include "window_memory_test.moc"
