// Replacing the text area's text by a command's result a piece at a time
// gives the text that one insertion of the whole result gives, line breaks
// split between pieces included, and one Undo step.

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <string_view>

#include "qt/textreplacement.h"
#include "support/qt_codepage.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOldText = u"old\ntext"_s;

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

// The document that one insertion of the whole text makes.
QString InsertedWhole(const QByteArray& bytes) {
    QTextDocument document;
    document.setPlainText(kOldText);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.insertText(varnel::test::FromCodePage(874, bytes));
    return document.toRawText();
}

}  // namespace

class ReplacementTest : public QObject {
    Q_OBJECT

private slots:
    void piecesGiveTheWholeText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("line breaks of every kind") << "a\r\nb\rc\n\r\n\n\r\rd\r\n"_ba;
        QTest::newRow("Thai") << varnel::test::ToCodePage(874, u"ภาษาไทย\r\nสวัสดี\n€…"_s).bytes;
        QTest::newRow("ends in a carriage return") << "abc\r"_ba;
        QTest::newRow("starts with a line feed") << "\nabc"_ba;
        QTest::newRow("only line breaks") << "\r\n\r\n\r\r\n\n"_ba;
        QTest::newRow("control bytes of a lenient result") << "\x01\x00\x7F\t\r"_ba;
        QTest::newRow("empty") << QByteArray();
    }

    void piecesGiveTheWholeText() {
        QFETCH(QByteArray, bytes);
        const QString whole = InsertedWhole(bytes);
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            QTextDocument document;
            document.setPlainText(kOldText);
            varnel::qt::ReplaceText(document, View(bytes), 874, piece);
            QVERIFY2(document.toRawText() == whole, qPrintable(u"pieces of %1 bytes"_s.arg(piece)));
            document.undo();
            QCOMPARE(document.toPlainText(), kOldText);
            QVERIFY(!document.isUndoAvailable());
        }
    }

    void emptyByEmptyLeavesNoUndoStep() {
        QTextDocument document;
        varnel::qt::ReplaceText(document, {}, 874);
        QVERIFY(!document.isUndoAvailable());
    }
};

QTEST_MAIN(ReplacementTest)
#include "replacement_test.moc"
