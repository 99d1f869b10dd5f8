// Encrypt and Decrypt through the window: the known answer, round trips in
// Thai and Latin, the error boxes with the text left as it was, Undo, and
// the wrong-key question.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <string>

#include "qt/appinfo.h"
#include "cipher/blowfish.h"
#include "platform/qt/codepage.h"
#include "commands/commands.h"
#include "support/known_answer.h"
#include "support/lenient_decrypt.h"
#include "support/qt_codepage.h"
#include "qt/mainform.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// Whether every line is ciphertext: alphabet characters only.
bool IsCipherText(const QString& text) {
    // A line break passes as well as the alphabet, so a whole multi-line text can be checked in
    // one call. An empty text and empty lines pass too, so callers that need proof of encryption
    // also compare with the plain text.
    for (const QChar c : text)
        if (c != u'\n' && varnel::Base64Alphabet.find(static_cast<char>(c.unicode())) == std::string_view::npos)
            return false;
    return true;
}

// 56 Thai characters: 56 bytes in code page 874.
QString ThaiKeyOf(int length) {
    // There are 41 letters here, each a single byte in code page 874, so the length asked for is
    // also the key's length in bytes.
    const QString thai = u"กขคงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรลวศษสหฬอฮ"_s;
    QString key;
    while (key.size() < length) key += thai;
    // Whole rounds of the letters are cut to the exact length: 56 is one round of 41 and 15
    // letters of a second, 57 takes one letter more.
    return key.left(length);
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// and "_data". The window, its fields and the recording boxes come from WindowDriver, and a new
// window for each row keeps text, key and Undo history from leaking between rows.
class WindowCommandsTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

private:
    // Sends the real shortcut to the text area, so the key handling is tested along with the
    // history.
    void Undo() { QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier); }
    // QVERIFY returns only from the function it stands in: a failure here is recorded, but the
    // calling test would run on. The tests therefore call this as their last step.
    void ExpectNoBoxes() { QVERIFY(NoBoxes()); }

private slots:
    void initTestCase() { varnel::qt::DescribeApplication(); }
    // Runs before every test and every data row; if it fails, Qt Test skips the body of that row.
    void init() { QVERIFY(Open()); }
    void cleanup() { QVERIFY(Close()); }

    void knownAnswer() {
        const auto fixture = varnel::test::LoadWindowKnownAnswer();
        // The window's own code page conversion gives the fixture's bytes.
        QCOMPARE(varnel::test::ToCodePage(874, FromUtf8(fixture.key)).bytes.toStdString(), fixture.keyBytes);
        // Comparing the bytes before anything is encrypted separates a wrong code page conversion
        // from a wrong cipher, which would both show up as different ciphertext below.
        for (const auto& line : fixture.lines)
            QCOMPARE(varnel::test::ToCodePage(874, FromUtf8(line.text)).bytes.toStdString(), line.bytes);

        SetKey(FromUtf8(fixture.key));
        SetText(FromUtf8(fixture.JoinedText()));
        Encrypt();
        QCOMPARE(Text(), FromUtf8(fixture.JoinedCipher()));
        Decrypt();
        QCOMPARE(Text(), FromUtf8(fixture.JoinedText()));
        ExpectNoBoxes();
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin, key of 1 byte") << u"k"_s << u"The quick brown fox\njumps over the lazy dog."_s;
        // One Thai character is three bytes in UTF-8 but one in code page 874, so this key sits at
        // the lower limit of 1 byte.
        QTest::newRow("Thai, key of 1 Thai character") << u"ก"_s << u"สวัสดีครับ\nภาษาไทย ๑๒๓"_s;
        // The upper limit: 56 bytes in code page 874, where UTF-8 would give 168. The text adds an
        // empty line and the quotes, dash, ellipsis and euro sign that the code page has beyond
        // Thai.
        QTest::newRow("mixed, key of 56 Thai characters")
            << ThaiKeyOf(56) << u"Plum Garden ราคา 120 บาท\n\n“quoted” – dash … €\nlast"_s;
        // The second line is exactly one Blowfish block of 8 bytes, the first is shorter than a
        // block.
        QTest::newRow("key of 56 Latin characters") << QString(56, u'x') << u"short\n12345678"_s;
        // Four breaks make five lines, four of them empty; the final break must not be lost.
        QTest::newRow("empty lines and a final break") << u"key"_s << u"\n\nmiddle\n\n"_s;
        // QTextDocument::toPlainText turns a no-break space into a blank, so this row passes only
        // while the text is read in a way that keeps U+00A0.
        QTest::newRow("tab and no-break space") << u"key"_s << u"a\tb\u00A0c"_s;
    }

    void roundTrip() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        SetKey(key);
        SetText(text);
        Encrypt();
        QVERIFY(Text() != text);
        QVERIFY(IsCipherText(Text()));
        // Each line is encrypted into a line of its own, so the number of breaks stays the same,
        // and the line numbers in error messages rely on that.
        QCOMPARE(Text().count(u'\n'), text.count(u'\n'));
        Decrypt();
        QCOMPARE(Text(), text);
        ExpectNoBoxes();
    }

    void typedThaiKeyIsTheSameKey() {
        // QTest::keyClicks stops at characters outside Latin-1: send key
        // events that carry the text instead.
        Edit()->setFocus();
        // One event for each of the five code units, the vowel sign below the first letter
        // included. The key code is unknown because only the text of the event matters.
        for (const QChar c : u"กุญแจ"_s)
            QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(Edit()->text(), u"กุญแจ"_s);
        SetText(u"hello"_s);
        Encrypt();
        const QString typed = Text();

        // The text area now holds ciphertext, so the text is set again along with the key. The
        // comparison works because the same key and text give the same ciphertext each time.
        SetKey(u"กุญแจ"_s);
        SetText(u"hello"_s);
        Encrypt();
        QCOMPARE(Text(), typed);
    }

    void emptyTextAreaStaysEmpty() {
        SetKey(u"k"_s);
        Encrypt();
        Decrypt();
        QCOMPARE(Text(), QString());
        // With nothing to convert, neither command may leave an empty step in the Undo history.
        QVERIFY(!Memo()->document()->isUndoAvailable());
        ExpectNoBoxes();
    }

    void errors_data() {
        QTest::addColumn<bool>("decrypt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        const QString keyLength = u"Blowfish: Key must be between 1 and 56 bytes."_s;
        const QString keyNotUsed = u"The key could not be used. The text was not changed."_s;
        const QString cipher = u"5-a4RKZ4Nxcc+wn6WKSifk\nRpKCw4uaKFlY31bxZ0XzablMenMwglSc"_s;
        const QString fixtureKey = u"กุญแจลับ-Varnel7"_s;
        // Counts bytes after conversion, not characters of UTF-8: 57 Thai letters are reported as
        // 57, not 171.
        const auto keyHas = [](int bytes) {
            return u"The key has %1 bytes in code page 874 (Thai). The text was not changed."_s.arg(bytes);
        };
        QTest::newRow("empty key") << false << QString() << u"text"_s << keyLength << keyHas(0);
        // The key is checked even when there is no text to work on.
        QTest::newRow("empty key, empty text") << true << QString() << QString() << keyLength << keyHas(0);
        QTest::newRow("key of 57 bytes") << false << ThaiKeyOf(57) << u"text"_s << keyLength << keyHas(57);
        QTest::newRow("key of 57 bytes, Decrypt") << true << QString(57, u'k') << cipher << keyLength << keyHas(57);
        // Both key and text hold an é; the key's error has to win.
        QTest::newRow("key outside the code page")
            << false << u"clé"_s << u"text\nwith é"_s
            << u"The key contains a character that code page 874 (Thai) cannot represent."_s << keyNotUsed;
        QTest::newRow("text outside the code page")
            << false << u"key"_s << u"fine\nnaïve\nalso é"_s
            << u"The text contains a character that code page 874 (Thai) cannot represent (“ï”, U+00EF)."_s
            << u"Line 2 could not be converted. The text was not changed."_s;
        QTest::newRow("emoji")
            << true << u"key"_s << u"a\n\nb 😀"_s
            << u"The text contains a character that code page 874 (Thai) cannot represent (“😀”, U+1F600)."_s
            << u"Line 3 could not be converted. The text was not changed."_s;
        QTest::newRow("key ending in half a surrogate pair")
            << false << u"key"_s + QChar(0xD83D) << u"text"_s
            << u"The key contains a character that code page 874 (Thai) cannot represent."_s << keyNotUsed;
        // Half a pair cannot be displayed, so the message gives its code without the quoted
        // character.
        QTest::newRow("text ending in half a surrogate pair")
            << false << u"key"_s << u"fine\nab"_s + QChar(0xD83D)
            << u"The text contains a character that code page 874 (Thai) cannot represent (U+D83D)."_s
            << u"Line 2 could not be converted. The text was not changed."_s;
        // The second ciphertext line has 32 characters, so the added blank is character 33,
        // counted from 1.
        QTest::newRow("trailing blank")
            << true << fixtureKey << cipher + u" "_s << u"Blowfish: Error converting from Base64 - invalid character."_s
            << u"Line 2, character 33 (a blank), is not a ciphertext character. The text was not changed."_s;
        // This letter exists in code page 874, so it passes the conversion and is caught by the
        // alphabet check, after nine valid characters.
        QTest::newRow("Thai letter in ciphertext")
            << true << fixtureKey << u"5-a4RKZ4Nกxcc+wn6WKSifk"_s
            << u"Blowfish: Error converting from Base64 - invalid character."_s
            << u"Line 1, character 10 (“ก”, U+0E01), is not a ciphertext character. The text was not changed."_s;
        // Three characters carry only 18 bits, which is less than one block. The valid lines after
        // it do not save the command.
        QTest::newRow("too short") << true << fixtureKey << u"abc\n"_s + cipher
                                   << u"Blowfish: Input not valid - too short."_s
                                   << u"Line 1 could not be converted. The text was not changed."_s;
    }

    void errors() {
        QFETCH(bool, decrypt);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        SetKey(key);
        SetText(text);
        decrypt ? Decrypt() : Encrypt();
        // Comparing the count first also guards the indexing below, since a mismatch ends the test
        // here.
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QCOMPARE(boxes->errors[0].caption, u"Varnel"_s);
        QCOMPARE(boxes->errors[0].text, message);
        QCOMPARE(boxes->errors[0].informative, informative);
        QVERIFY(boxes->questions.empty());
        QCOMPARE(Text(), text);
        // Holds only while SetText itself leaves no step to undo.
        QVERIFY(!Memo()->document()->isUndoAvailable());
    }

    // Whatever Encrypt takes comes back through Decrypt without the
    // wrong-key question: control characters, NUL, DEL, C1 and private-use
    // characters that the code page maps.
    void everyTextEncryptTakesComesBackUnquestioned_data() {
        QTest::addColumn<QString>("text");
        const struct {
            const char* name;
            char16_t character;
        } characters[] = {
            {"NUL", 0x0000},       {"BEL", 0x0007},    {"tab", 0x0009},    {"vertical tab", 0x000B},
            {"form feed", 0x000C}, {"ESC", 0x001B},    {"DEL", 0x007F},    {"U+0081", 0x0081},
            {"U+0088", 0x0088},    {"U+F8C1", 0xF8C1}, {"U+F8C5", 0xF8C5},
        };
        // Eleven characters with two rows each, plus the row below, make 23. Going through QChar
        // keeps NUL as a character of the string instead of its end.
        for (const auto& c : characters) {
            QTest::addRow("%s alone", c.name) << QString(QChar(c.character));
            QTest::addRow("%s in a line", c.name) << u"before "_s + QChar(c.character) + u" after\nนี่"_s;
        }
        QTest::newRow("terminal colours") << u"\x1b[31mred\x1b[0m\n\x1b[1mbold"_s;
    }

    void everyTextEncryptTakesComesBackUnquestioned() {
        QFETCH(QString, text);
        SetKey(u"key"_s);
        SetText(text);
        // The yardstick is what the text area holds after SetText, so a change made on the way in
        // is not blamed on the cipher.
        const QString typed = Text();
        Encrypt();
        QVERIFY(IsCipherText(Text()));
        Decrypt();
        QCOMPARE(Text(), typed);
        ExpectNoBoxes();
    }

    void undoTakesBackEachCommandWhole() {
        const QString plain = u"first line\n\nสวัสดี\nlast"_s;
        SetKey(u"key"_s);
        SetText(plain);
        Encrypt();
        const QString cipher = Text();
        QVERIFY(cipher != plain);
        Undo();
        QCOMPARE(Text(), plain);
        QTest::keyClick(Memo(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo
        QCOMPARE(Text(), cipher);

        Decrypt();
        QCOMPARE(Text(), plain);
        Undo();
        QCOMPARE(Text(), cipher);
        // The history holds the text before the last command only.
        QVERIFY(!Memo()->document()->isUndoAvailable());
        // A further Undo must do nothing, rather than go back to the plain text of the first
        // command.
        Undo();
        QCOMPARE(Text(), cipher);
    }

    void wrongKeyIsCaughtAndCancelChangesNothing() {
        SetKey(u"right key"_s);
        SetText(u"hello\nworld"_s);
        Encrypt();
        const QString cipher = Text();

        SetKey(u"wrong key"_s);
        Decrypt();
        // The fake boxes answer false unless told otherwise, which stands for Cancel.
        QCOMPARE(Text(), cipher);
        QVERIFY(boxes->errors.empty());
        QCOMPARE(boxes->questions.size(), std::size_t{1});
        const auto& question = boxes->questions[0];
        QCOMPARE(question.box.caption, u"Varnel"_s);
        QCOMPARE(question.box.text, u"The key is probably wrong, or the text is damaged."_s);
        // Only the start is compared, because which line is named depends on the garbage that the
        // wrong key yields.
        QVERIFY2(question.box.informative.startsWith(u"Line "_s), qPrintable(question.box.informative));
        QCOMPARE(question.proceed, u"Decrypt anyway"_s);
    }

    void decryptAnywayGivesTheLenientResult() {
        const auto fixture = varnel::test::LoadWindowKnownAnswer();
        SetKey(u"wrong key"_s);
        SetText(FromUtf8(fixture.JoinedCipher()));
        // Must be set before Decrypt, which asks the question and takes the answer before it
        // returns.
        boxes->proceedAnswer = true;
        Decrypt();
        QCOMPARE(boxes->questions.size(), std::size_t{1});

        // DecryptString line by line in one chain, as the window always did.
        const std::string expected = varnel::test::LenientDecrypt(fixture, "wrong key");
        // Garbage bytes may include CR and LF. CR LF is replaced before a lone CR, as the other
        // order would turn one break into two.
        QString expectedText =
            varnel::test::FromCodePage(874, QByteArrayView(expected.data(), qsizetype(expected.size())));
        // The text area keeps line breaks as "\n", however they came.
        expectedText.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        QCOMPARE(Text(), expectedText);

        Undo();
        QCOMPARE(Text(), FromUtf8(fixture.JoinedCipher()));
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(WindowCommandsTest)
#include "commands_test.moc"
