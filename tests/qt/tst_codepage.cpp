// Qt's "windows-874" is Windows' own table for the Thai code page, and the
// commands' view of which bytes are text agrees with it.

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <set>
#include <string>
#include <string_view>

#include "qt/codepage874.h"
#include "commands/commands.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the conversion between bytes of code page 874 and UTF-16 in both directions, then the
// line counting used to point at a place in a text. Decode is the byte-to-character view that the
// table tests share: a byte that does not give exactly one code unit comes back as U+FFFF, which
// matches no entry of the expected table. Slots ending in _data fill rows for the slot they are
// named after, and QtTest runs that slot once for each row.
QChar Decode(int byte) {
    const char c = static_cast<char>(byte);
    // The view carries its length, so byte 0x00 is converted as a character and not taken for the
    // end of a string.
    const QString text = varnel::app::FromCodePage874(QByteArrayView(&c, 1));
    return text.size() == 1 ? text[0] : QChar(0xFFFF);
}

}  // namespace

class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void windowsTable_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
        // The Thai entries from 0xA1 on lie at a constant distance, 0xA1 + 0x0D60 = 0x0E01 and
        // 0xFB + 0x0D60 = 0x0E5B. 0xDB and 0xFF break that run and go to private-use characters,
        // while 0x81 and 0x98 keep their own value.
        const std::pair<int, int> entries[] = {
            {0x09, 0x0009}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026},
            {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
            {0x97, 0x2014}, {0x98, 0x0098}, {0xA0, 0x00A0}, {0xA1, 0x0E01}, {0xDA, 0x0E3A}, {0xDB, 0xF8C1},
            {0xDF, 0x0E3F}, {0xE0, 0x0E40}, {0xFB, 0x0E5B}, {0xFF, 0xF8C8},
        };
        for (const auto& [byte, codePoint] : entries) QTest::addRow("0x%02X", byte) << byte << codePoint;
    }

    void windowsTable() {
        QFETCH(int, byte);
        QFETCH(int, codePoint);
        QCOMPARE(Decode(byte).unicode(), codePoint);
    }

    // Also shows that no two bytes share a character, since the encoder could give back only one
    // of them.
    void everyByteComesBack() {
        for (int byte = 0; byte < 256; ++byte) {
            const auto encoded = varnel::app::ToCodePage874(QString(Decode(byte)));
            QVERIFY(!encoded.unrepresentableAt);
            QCOMPARE(encoded.bytes, QByteArray(1, static_cast<char>(byte)));
        }
    }

    // The commands judge decrypted bytes by this converter: a byte whose
    // character comes back to it is text, control and private-use
    // characters included, as Encrypt takes them.
    void commandsJudgeByTheConverter() {
        const varnel::app::CodePage874 codePage;
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const std::string_view bytes(&c, 1);
            QVERIFY2(codePage.IsText(bytes),
                     qPrintable(QStringLiteral("byte 0x%1").arg(byte, 2, 16, QLatin1Char('0'))));
            QCOMPARE(codePage.Characters(bytes), std::u32string(1, Decode(byte).unicode()));
        }
    }

    // The encoder writes "?" for what it cannot represent: every character
    // outside the table must be reported instead.
    void everyOtherCharacterIsRefused() {
        std::set<char16_t> table;
        for (int byte = 0; byte < 256; ++byte) table.insert(Decode(byte).unicode());
        // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop; a
        // char16_t would wrap to 0.
        for (char32_t u = 0; u < 0x10000; ++u) {
            // Half a surrogate pair is no character by itself; unrepresentablePosition has rows
            // for those.
            if (u >= 0xD800 && u < 0xE000) continue;
            const QChar c(static_cast<char16_t>(u));
            const auto encoded = varnel::app::ToCodePage874(QStringView(&c, 1));
            // Equal truth values are the failure, which catches both mistakes: a character of the
            // table that is refused, and one outside it that is let through.
            if (encoded.unrepresentableAt.has_value() == table.contains(c.unicode()))
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'))));
        }
    }

    // Positions count UTF-16 code units from 0, and the first offender wins: in "x\nyé\nz😀" the é
    // at 3 is reported, not the emoji after it. A surrogate pair is reported at its first half.
    void unrepresentablePosition_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");  // -1: representable
        QTest::newRow("Thai and punctuation") << u"กข “€” … ๙"_s << -1;
        QTest::newRow("first character") << u"é"_s << 0;
        QTest::newRow("after a question mark") << u"?é"_s << 1;
        QTest::newRow("surrogate pair") << u"ab😀c"_s << 2;
        QTest::newRow("lone surrogate") << u"ab"_s + QChar(0xD800) + u"c"_s << 2;
        QTest::newRow("lone high surrogate at the end") << u"ab"_s + QChar(0xD800) << 2;
        QTest::newRow("lone high surrogate alone") << QString(QChar(0xDBFF)) << 0;
        QTest::newRow("lone low surrogate at the end") << u"ab"_s + QChar(0xDC00) << 2;
        QTest::newRow("second of two") << u"x\nyé\nz😀"_s << 3;
    }

    void unrepresentablePosition() {
        QFETCH(QString, text);
        QFETCH(int, position);
        const auto encoded = varnel::app::ToCodePage874(text);
        QCOMPARE(encoded.unrepresentableAt.value_or(-1), position);
        // A refused text gives no bytes at all, not the part before the offending character.
        if (position >= 0) QVERIFY(encoded.bytes.isEmpty());
    }

    void lineNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("line");
        QTest::newRow("start") << u"abc"_s << 0 << 1;
        QTest::newRow("after LF") << u"a\nb"_s << 2 << 2;
        QTest::newRow("CRLF is one break") << u"a\r\nb"_s << 3 << 2;
        QTest::newRow("lone CR") << u"a\rb"_s << 2 << 2;
        QTest::newRow("empty lines") << u"\n\n\nx"_s << 3 << 4;
        QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << 4 << 3;
    }

    void lineNumbers() {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(int, line);
        QCOMPARE(varnel::app::LineNumberAt(text, position), static_cast<std::size_t>(line));
    }
};

QTEST_MAIN(CodePageTest)
#include "tst_codepage.moc"
