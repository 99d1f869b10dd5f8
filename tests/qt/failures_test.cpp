// The rare failures: a replacement that fails part-way (only memory
// exhaustion does that; here a progress throws after the first piece) leaves the
// text as it was, so that the error box tells the truth; and a failure to
// show the error box ends in a fixed box, not in the end of the program.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "qt/appinfo.h"
#include "platform/qt/codepage.h"
#include "qt/mainform.h"
#include "window_driver.h"
#include "qt/messageboxes.h"
#include "qt/textreplacement.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldText = u"old\ntext"_s;

// The view does not own its bytes, so the array has to outlive it.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// Called after each piece, as a replacement's progress.
void FailAfterFirstPiece(std::size_t, std::size_t) { throw std::bad_alloc(); }

// Lines enough for a ciphertext of some pieces.
QString PiecesOfText() {
    // The size counts characters, each a single byte in code page 874, so the text alone fills two
    // pieces and its ciphertext is longer still. A hook that throws after the first piece thus
    // always leaves work undone.
    QString text;
    for (std::size_t i = 0; text.size() < qsizetype(2 * varnel::qt::kReplacePieceBytes); ++i)
        text += u"line %1 of the text, บรรทัด\n"_s.arg(i);
    return text;
}

// Two kinds, so that both memory exhaustion and an ordinary exception are seen to end in the fixed
// box.
enum class Thrown { BadAlloc, RuntimeError };

// Boxes that fail to show an error, as a box may when memory runs out.
class FailingBoxes final : public varnel::qt::MessageBoxes {
public:
    explicit FailingBoxes(Thrown thrown) : thrown_(thrown) {}
    // Never returns normally: whatever the window wanted to report, one of the two exceptions
    // comes out of this call.
    void ShowError(QWidget*, const varnel::qt::BoxText&) override {
        if (thrown_ == Thrown::BadAlloc) throw std::bad_alloc();
        throw std::runtime_error("no box");
    }
    bool Confirm(QWidget*, const varnel::qt::BoxText&, const QString&) override { return false; }

private:
    Thrown thrown_;
};

}  // namespace

// Lets Thrown be a column type for addColumn and QFETCH. It has to stand outside any namespace and
// before its first use.
Q_DECLARE_METATYPE(Thrown)

class FailuresTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }

    void init() { QVERIFY(Open()); }

    void cleanup() { QVERIFY(Close()); }

    void failedReplacementLeavesTheDocumentAsItWas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("undoStepBefore");
        QTest::newRow("pieces of a line") << "abcdefgh"_ba << false;
        QTest::newRow("lines") << "a\r\nb\nc\rd\n"_ba << false;
        QTest::newRow("after an earlier step") << "abcdefgh"_ba << true;
    }

    void failedReplacementLeavesTheDocumentAsItWas() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, undoStepBefore);
        QTextDocument document;
        document.setPlainText(kOldText);
        // A new cursor stands at position 0, so the text becomes ">old" and "text", with one step
        // to undo. Without this, setPlainText leaves an empty history.
        if (undoStepBefore) QTextCursor(&document).insertText(u">"_s);
        const QString before = document.toPlainText();
        // Also fails if nothing is thrown, so a replacement that never calls its progress cannot
        // pass.
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc,
                                 varnel::qt::ReplaceText(document, View(bytes), 874, 3, FailAfterFirstPiece));
        QCOMPARE(document.toPlainText(), before);
        QCOMPARE(document.isUndoAvailable(), undoStepBefore);
        // The step left must be the earlier one: undoing it removes the ">" and must not bring
        // back part of the failed replacement.
        if (undoStepBefore) {
            document.undo();
            QCOMPARE(document.toPlainText(), kOldText);
        }
    }

    void failedReplacementInTheWindowChangesNoText() {
        auto fake = std::make_unique<varnel::test::FakeMessageBoxes>();
        // The form takes ownership below, so this plain pointer is valid only while the form keeps
        // these boxes. It hides the driver's own member of the same name.
        varnel::test::FakeMessageBoxes* boxes = fake.get();
        form->SetMessageBoxes(std::move(fake));
        const QString plain = PiecesOfText();
        Edit()->setText(u"key"_s);
        Memo()->setPlainText(plain);
        form->SetPieceHook(FailAfterFirstPiece);
        Encrypt();
        // An empty hook lets the second Encrypt run to its end.
        form->SetPieceHook({});
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QCOMPARE(boxes->errors[0].informative, u"The text was not changed."_s);
        QVERIFY(Text() == plain);
        QVERIFY(!Memo()->document()->isUndoAvailable());

        // The window works on.
        Encrypt();
        // Still one error, the one from the first attempt.
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QVERIFY(Text() != plain);
        Memo()->undo();
        QVERIFY(Text() == plain);
    }

    void failureToShowAFailureShowsAFixedBox_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<bool>("failedReplacement");
        QTest::newRow("out of memory, key error") << Thrown::BadAlloc << false;
        QTest::newRow("other error, key error") << Thrown::RuntimeError << false;
        QTest::newRow("out of memory, failed replacement") << Thrown::BadAlloc << true;
    }

    void failureToShowAFailureShowsAFixedBox() {
        QFETCH(Thrown, thrown);
        QFETCH(bool, failedReplacement);
        form->SetMessageBoxes(std::make_unique<FailingBoxes>(thrown));
        const QString plain = PiecesOfText();
        // An empty key makes Encrypt fail before any replacement; a valid one lets it get as far
        // as the hook set below.
        Edit()->setText(failedReplacement ? u"key"_s : QString());
        Memo()->setPlainText(plain);

        // Answers the box that comes instead, noting what it said.
        QStringList shown;
        // The box runs its own event loop inside Encrypt, so code after that call cannot close it;
        // a timer fires within that loop.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that come while no message box is up are ignored.
            if (box == nullptr) return;
            shown << box->windowTitle() << box->text();
            // Return presses the default button, which ends the box's loop and lets Encrypt
            // return.
            QTest::keyClick(box, Qt::Key_Return);
        });
        answer.start(0);
        if (failedReplacement) form->SetPieceHook(FailAfterFirstPiece);
        Encrypt();
        answer.stop();
        // Each box adds two entries, so an exact match of two also proves that one box was shown
        // and not several.
        QCOMPARE(shown, QStringList({u"Varnel"_s, u"The command failed."_s}));
        QVERIFY(Text() == plain);
        // The busy cursor must be gone even though exceptions passed through the command.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }
};

QTEST_MAIN(FailuresTest)
#include "failures_test.moc"
