#pragma once
// Drives the main window as the Qt tests need it, written once: a window
// whose boxes a test answers, its controls, typing a key and a text,
// clicking a command, and the text exactly as it stands. A test class
// derives from it beside QObject and calls Open() in init() and Close() in
// cleanup().

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <memory>
#include <string>

#include "cipher/blowfish.h"
#include "commands/commands.h"
#include "fake_boxes.h"
#include "platform/qt/codepage.h"
#include "qt/mainform.h"
#include "support/qt_codepage.h"

namespace varnel::test {

class WindowDriver {
protected:
    // The text encrypted with key by the commands' logic, without a window, in
    // the window's first code page (Thai, 874).
    static QString Encrypted(const QString& key, const QString& text) {
        TBlowfish cipher;
        const std::string result =
            app::RunCommand(cipher, app::CommandKind::Encrypt, ToCodePage(874, key).bytes.toStdString(),
                            ToCodePage(874, text).bytes.toStdString(), qt::QtCodePage(874))
                .text;
        return FromCodePage(874, QByteArrayView(result.data(), static_cast<qsizetype>(result.size())));
    }

    std::unique_ptr<varnel::qt::MainWindow> form;
    FakeMessageBoxes* boxes = nullptr;  // owned by the form

    // A new window with fake boxes, shown; returns whether it was exposed.
    [[nodiscard]] bool Open() {
        form = std::make_unique<varnel::qt::MainWindow>();
        auto fake = std::make_unique<FakeMessageBoxes>();
        boxes = fake.get();
        form->SetMessageBoxes(std::move(fake));
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }

    // Open(), and the window made the active one, as for keys a person presses.
    [[nodiscard]] bool OpenActive() {
        if (!Open()) return false;
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }

    // Every command burns its key: none may stay loaded when a test ends.
    [[nodiscard]] bool Close() {
        const bool burnt = !form->Cipher().KeySet();
        form.reset();
        boxes = nullptr;
        return burnt;
    }

    QLineEdit* Edit() const { return form->findChild<QLineEdit*>(QStringLiteral("Edit")); }
    QPlainTextEdit* Memo() const { return form->findChild<QPlainTextEdit*>(QStringLiteral("Memo")); }
    QPushButton* Button(const QString& name) const { return form->findChild<QPushButton*>(name); }

    void SetKey(const QString& key) { Edit()->setText(key); }
    void SetText(const QString& text) { Memo()->setPlainText(text); }
    void Click(const QString& button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
    void Encrypt() { Click(QStringLiteral("Encrypt")); }
    void Decrypt() { Click(QStringLiteral("Decrypt")); }

    // The text exactly, no-break spaces included, line breaks as "\n".
    QString Text() const {
        QString text = Memo()->document()->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        return text;
    }

    bool NoBoxes() const { return boxes->errors.empty() && boxes->questions.empty(); }
};

}  // namespace varnel::test
