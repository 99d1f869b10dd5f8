// The window's code page: Thai (874) at first, another one from the "Code
// page" submenu of the text area's context menu or from --code-page, kept
// until the window closes; the commands and their messages follow it.

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

#include "support/codepage_answers.h"
#include "commands/codepagetable.h"
#include "commands/texts.h"
#include "qt/commandline.h"
#include "qt/textarea.h"
#include "qt/textreplacement.h"
#include "window_driver.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Switches the window's code page and checks that encryption, decryption and error messages follow
// it. A test picks a page through the context menu, or parses it from arguments and sets it, and
// then compares the window's output with a stored answer for that page. Menu lookups build a new
// context menu each time, so check marks are read from a current menu. The command-line table and
// the piecewise UTF-8 test call their functions directly and do not use the window that init
// opens.
varnel::test::CodePageAnswer Answer(unsigned codePage) {
    for (auto& answer : varnel::test::LoadCodePageAnswers())
        if (answer.codePage == codePage) return answer;
    // A page without a stored answer stops the test with its number, where an empty answer would
    // only give a puzzling mismatch.
    throw std::runtime_error("no answer for code page " + std::to_string(codePage));
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

class CodePageMenuTest : public QObject, varnel::test::WindowDriver {
    Q_OBJECT

    // The text area's context menu, as a right click opens it.
    std::unique_ptr<QMenu> contextMenu;

    QMenu* CodePageSubmenu() {
        // Replaces the previous menu, which is destroyed, so a submenu or item from an earlier
        // call must not be used afterwards. The cast is unchecked and relies on the memo being a
        // TextArea.
        contextMenu = static_cast<varnel::qt::TextArea*>(Memo())->CreateContextMenu();
        for (QAction* action : contextMenu->actions())
            if (action->menu() != nullptr && action->text() == QString::fromUtf8(varnel::app::texts::kCodePageMenu))
                return action->menu();
        return nullptr;
    }

    QAction* Item(const QString& label) {
        QMenu* const submenu = CodePageSubmenu();
        // Null stands both for a missing submenu and, below, for a label that is not in it.
        if (submenu == nullptr) return nullptr;
        for (QAction* action : submenu->actions())
            if (action->text() == label) return action;
        return nullptr;
    }

    void Choose(const QString& label) {
        QAction* const item = Item(label);
        // A failed check returns from this helper only. The calling test is marked as failed but
        // runs on.
        QVERIFY2(item != nullptr, qPrintable(label));
        item->trigger();
    }

    // Encrypts the answer's line with its key and expects its ciphertext,
    // then decrypts it back.
    void ExpectAnswer(unsigned codePage) {
        // Only looks up the expected values. The caller must already have switched the window to
        // this code page.
        const auto answer = Answer(codePage);
        SetKey(FromUtf8(answer.key));
        SetText(FromUtf8(answer.text));
        Encrypt();
        QVERIFY(NoBoxes());
        QCOMPARE(Text(), FromUtf8(answer.cipher));
        // Works on the ciphertext that Encrypt left in the text area, with the key still set, so
        // this is a true round trip.
        Decrypt();
        QVERIFY(NoBoxes());
        QCOMPARE(Text(), FromUtf8(answer.text));
    }

private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() {
        // The menu goes first, while the window it was made from still exists.
        contextMenu.reset();
        QVERIFY(Close());
    }

    void offersEachCodePageAsARadioItemThaiFirstChecked() {
        QMenu* const submenu = CodePageSubmenu();
        QVERIFY(submenu != nullptr);
        QStringList labels, checked;
        for (QAction* action : submenu->actions()) {
            QVERIFY(action->isCheckable());
            // An exclusive group makes the items behave as radio buttons: checking one unchecks
            // the others.
            QVERIFY(action->actionGroup() != nullptr && action->actionGroup()->isExclusive());
            labels << action->text();
            if (action->isChecked()) checked << action->text();
        }
        QCOMPARE(labels, (QStringList{u"Thai (874)"_s, u"Central European (1250)"_s, u"Cyrillic (1251)"_s,
                                      u"Western (1252)"_s, u"Greek (1253)"_s, u"Turkish (1254)"_s, u"Hebrew (1255)"_s,
                                      u"Arabic (1256)"_s, u"Baltic (1257)"_s, u"Vietnamese (1258)"_s, u"UTF-8"_s}));
        // Comparing the whole list fails if no item, or more than one, is checked.
        QCOMPARE(checked, QStringList{u"Thai (874)"_s});
        QCOMPARE(form->CodePageNumber(), 874u);
    }

    void westernThenThaiAgain() {
        Choose(u"Western (1252)"_s);
        QCOMPARE(form->CodePageNumber(), 1252u);
        // Item builds the menu again, so this shows that a newly opened menu marks the page in
        // use, not just that the clicked item stayed checked.
        QVERIFY(Item(u"Western (1252)"_s)->isChecked());
        QVERIFY(!Item(u"Thai (874)"_s)->isChecked());
        ExpectAnswer(1252);

        // Thai letters are no Western text: the error names the code page in
        // use, the character and its line, and the text stays.
        const QString thai = u"café\nภาษาไทย"_s;
        SetText(thai);
        Encrypt();
        QCOMPARE(boxes->errors.size(), std::size_t{1});
        QCOMPARE(boxes->errors[0].text,
                 u"The text contains a character that code page 1252 (Western) cannot represent (“ภ”, U+0E20)."_s);
        QCOMPARE(boxes->errors[0].informative, u"Line 2 could not be converted. The text was not changed."_s);
        QCOMPARE(Text(), thai);
        // ExpectAnswer below requires that there are no boxes, so the expected error is removed
        // first.
        boxes->errors.clear();

        Choose(u"Thai (874)"_s);
        QCOMPARE(form->CodePageNumber(), 874u);
        ExpectAnswer(874);
    }

    void everyOfferedCodePageGivesItsAnswer_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<uint>("codePage");
        // The rows come from the program's own table, so a page added there is tested at once and
        // needs a stored answer.
        for (const auto& info : varnel::app::kOfferedCodePages)
            QTest::newRow(std::to_string(info.number).c_str())
                << QString::fromStdString(varnel::app::CodePageLabel(info.number)) << info.number;
    }

    void everyOfferedCodePageGivesItsAnswer() {
        QFETCH(QString, label);
        QFETCH(uint, codePage);
        Choose(label);
        ExpectAnswer(codePage);
    }

    // Started with --code-page: the window takes it and checks its item.
    void startsWithTheCodePageOfTheCommandLine() {
        const std::optional<unsigned> codePage =
            varnel::qt::CodePageFromArguments({u"varnel"_s, u"--code-page"_s, u"1252"_s});
        QCOMPARE(codePage, std::optional<unsigned>(1252));
        // init opened the window without arguments, so the test hands over the parsed page itself.
        form->SetCodePage(*codePage);
        QVERIFY(Item(u"Western (1252)"_s)->isChecked());
        ExpectAnswer(1252);
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("codePage");  // 0: none asked for; -1: refused
        QTest::newRow("none") << QStringList{u"varnel"_s} << 0;
        QTest::newRow("1252") << QStringList{u"varnel"_s, u"--code-page"_s, u"1252"_s} << 1252;
        QTest::newRow("with =") << QStringList{u"varnel"_s, u"--code-page=874"_s} << 874;
        // The name stands for 65001, the number Windows gives to UTF-8.
        QTest::newRow("utf-8") << QStringList{u"varnel"_s, u"--code-page"_s, u"UTF-8"_s} << 65001;
        QTest::newRow("not offered here") << QStringList{u"varnel"_s, u"--code-page"_s, u"932"_s} << -1;
        QTest::newRow("unknown") << QStringList{u"varnel"_s, u"--code-page"_s, u"437"_s} << -1;
        QTest::newRow("system: none on Linux") << QStringList{u"varnel"_s, u"--code-page"_s, u"system"_s} << -1;
        QTest::newRow("no value") << QStringList{u"varnel"_s, u"--code-page"_s} << -1;
        // An unknown option is refused, not ignored.
        QTest::newRow("other option") << QStringList{u"varnel"_s, u"--cp"_s, u"1252"_s} << -1;
    }

    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, codePage);
        // A refusal is an exception, while the absence of the option is an empty optional, which
        // value_or turns into the table's 0.
        if (codePage < 0) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, varnel::qt::CodePageFromArguments(arguments));
            return;
        }
        const auto asked = varnel::qt::CodePageFromArguments(arguments);
        QCOMPARE(asked.value_or(0), static_cast<unsigned>(codePage));
    }

    // A UTF-8 text goes in piece by piece, never cut inside a character.
    void utf8PiecesKeepEveryCharacter() {
        // Characters of one, two, three and four bytes, so that small pieces would cut into them:
        // a blind cut every 2 bytes would split é after its first byte.
        const std::string bytes = "a\xC3\xA9\xE4\xB8\x96\xF0\x9F\x8C\x8D\r\nb\xF0\x9F\x8C\x8D";
        // Sizes 1 to 3 are smaller than the four-byte globe, and 8 is larger than any single
        // character here.
        for (std::size_t piece = 1; piece <= 8; ++piece) {
            QTextDocument document;
            varnel::qt::ReplaceText(document, bytes, 65001, piece);
            // The carriage return and line feed must come out as one line break, whatever the
            // piece size.
            QCOMPARE(document.toPlainText(), u"aé世🌍\nb🌍"_s);
        }
    }
};

QTEST_MAIN(CodePageMenuTest)
#include "codepagemenu_test.moc"
