// Qt's converters are Windows' own tables for every code page offered
// (ICU's "windows-NNNN" names: its "CP874" and "ibm-NNNN" are IBM's), and
// the commands' view of which bytes are text agrees with them.

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <set>
#include <string>
#include <string_view>

#include "commands/codepagetable.h"
#include "commands/commands.h"
#include "platform/qt/codepage.h"
#include "support/codepage_answers.h"
#include "support/qt_codepage.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QChar Decode(int byte, unsigned codePage = 874) {
    const char c = static_cast<char>(byte);
    const QString text = varnel::test::FromCodePage(codePage, QByteArrayView(&c, 1));
    return text.size() == 1 ? text[0] : QChar(0xFFFF);
}

QString Hex(unsigned value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')); }

}  // namespace

class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void windowsTable_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("codePoint");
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

    // Every byte that Microsoft's mapping table has decodes to its character,
    // and the character encodes back to the byte. A byte that the mapping
    // table leaves out is, as in Windows' own conversion tables, the C1
    // control of its number or, in 874, a private-use character, or no
    // character (Windows 1253's 0xAA, 0xD2, 0xFF, 1255's 0xCA..., 1257's
    // 0xA1, 0xA5): never a character of another table.
    void microsoftTables() {
        for (const auto& [codePage, table] : varnel::test::LoadCodePageTables()) {
            const varnel::qt::QtCodePage commands(codePage);
            for (int byte = 0; byte < 256; ++byte) {
                const QString where = QStringLiteral("code page %1, byte 0x%2").arg(codePage).arg(Hex(byte));
                const QChar decoded = Decode(byte, codePage);
                const char c = static_cast<char>(byte);
                if (const auto expected = table[static_cast<std::size_t>(byte)]) {
                    QVERIFY2(decoded.unicode() == *expected,
                             qPrintable(where + u" gives U+"_s + Hex(decoded.unicode())));
                    const auto back = varnel::test::ToCodePage(codePage, QString(decoded));
                    QVERIFY2(back.bytes == QByteArray(1, c), qPrintable(where));
                    QVERIFY2(commands.IsText(std::string_view(&c, 1)), qPrintable(where));
                } else {
                    const bool windowsLike = decoded.unicode() == byte ||
                                             decoded.category() == QChar::Other_PrivateUse ||
                                             decoded == QChar(0xFFFF) || decoded == QChar(0xFFFD);
                    QVERIFY2(windowsLike, qPrintable(where + u" gives U+"_s + Hex(decoded.unicode())));
                }
            }
        }
    }

    // The names that are not Windows' tables, for the record of why the
    // program names "windows-NNNN": IBM's 874 differs from Windows'.
    void ibmTablesDiffer() {
        const auto table = varnel::test::LoadCodePageTables().at(874);
        int differences = 0;
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            QStringDecoder ibm("CP874", QStringConverter::Flag::Stateless);
            QVERIFY(ibm.isValid());
            const QString text = ibm.decode(QByteArrayView(&c, 1));
            const auto expected = table[static_cast<std::size_t>(byte)];
            if (expected && (text.size() != 1 || text[0].unicode() != *expected)) ++differences;
        }
        QVERIFY(differences > 0);
    }

    void everyByteComesBack() {
        for (int byte = 0; byte < 256; ++byte) {
            const auto encoded = varnel::test::ToCodePage(874, QString(Decode(byte)));
            QVERIFY(!encoded.unrepresentableAt);
            QCOMPARE(encoded.bytes, QByteArray(1, static_cast<char>(byte)));
        }
    }

    // The commands judge decrypted bytes by this converter: a byte whose
    // character comes back to it is text, control and private-use
    // characters included, as Encrypt takes them.
    void commandsJudgeByTheConverter() {
        const varnel::qt::QtCodePage codePage(874);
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
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000) continue;
            const QChar c(static_cast<char16_t>(u));
            const auto encoded = varnel::test::ToCodePage(874, QStringView(&c, 1));
            if (encoded.unrepresentableAt.has_value() == table.contains(c.unicode()))
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'))));
        }
    }
};

QTEST_MAIN(CodePageTest)
#include "codepage_test.moc"
