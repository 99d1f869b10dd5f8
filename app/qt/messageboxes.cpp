#include "qt/messageboxes.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include "commands/texts.h"
#include "qt/inputguard.h"

namespace varnel::qt {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, QMessageBox::Icon icon, const BoxText& box) {
    auto message = std::make_unique<QMessageBox>(icon, box.caption, box.text, QMessageBox::NoButton, parent);
    message->setInformativeText(box.informative);
    message->setTextFormat(Qt::PlainText);
    message->setWindowModality(Qt::ApplicationModal);
    return message;
}

// Shows the box and waits for its answer. A box of a command does not block
// the window, whose input the command keeps away already (qt/inputguard.h),
// so that a request to close the window still reaches it.
void Answer(QMessageBox& box) {
    if (!InputGuard::Guards(box.parentWidget())) {
        box.exec();
        return;
    }
    box.setWindowModality(Qt::NonModal);
    QEventLoop answered;
    QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    answered.exec();
}

}  // namespace

std::unique_ptr<QMessageBox> QtMessageBoxes::MakeErrorBox(QWidget* parent, const BoxText& box) {
    auto message = MakeBox(parent, QMessageBox::Critical, box);
    message->setObjectName(QStringLiteral("ErrorBox"));
    message->setStandardButtons(QMessageBox::Ok);
    message->setDefaultButton(QMessageBox::Ok);
    return message;
}

std::unique_ptr<QMessageBox> QtMessageBoxes::MakeQuestionBox(QWidget* parent, const BoxText& box,
                                                             const QString& proceed) {
    auto message = MakeBox(parent, QMessageBox::Warning, box);
    message->setObjectName(QStringLiteral("QuestionBox"));
    QPushButton* proceedButton = message->addButton(proceed, QMessageBox::AcceptRole);
    proceedButton->setObjectName(QStringLiteral("Proceed"));
    QPushButton* cancel = message->addButton(QMessageBox::Cancel);
    message->setDefaultButton(cancel);
    message->setEscapeButton(cancel);
    return message;
}

void ShowFixedFailure(QWidget* parent) noexcept {
    // The text stays in the program image, made UTF-16 by the compiler:
    // nothing to allocate.
    static constexpr auto wide = varnel::app::AsciiAs<char16_t>(varnel::app::texts::kCommandFailed);
    static const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(wide.data()), wide.size() - 1);
    try {
        QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(), text);
    } catch (...) {
        std::fputs("varnel: The command failed.\n", stderr);
    }
}

void QtMessageBoxes::ShowError(QWidget* parent, const BoxText& box) { Answer(*MakeErrorBox(parent, box)); }

bool QtMessageBoxes::Confirm(QWidget* parent, const BoxText& box, const QString& proceed) {
    const auto message = MakeQuestionBox(parent, box, proceed);
    Answer(*message);
    return message->buttonRole(message->clickedButton()) == QMessageBox::AcceptRole;
}

}  // namespace varnel::qt
