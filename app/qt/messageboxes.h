#pragma once
// The window's message boxes behind a small interface, so that tests can
// answer them instead of a person.

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

namespace varnel::qt {

// What one box says: the caption, the main text and the informative line.
struct BoxText {
    QString caption;
    QString text;
    QString informative;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A modal error box with an OK button.
    virtual void ShowError(QWidget* parent, const BoxText& box) = 0;
    // A modal question whose default is Cancel; true when the user chose
    // the button named proceed instead.
    virtual bool Confirm(QWidget* parent, const BoxText& box, const QString& proceed) = 0;
};

// A box that says only "The command failed.": shown when the error box
// itself could not be, most likely for want of memory, so it uses a fixed
// text and the plain QMessageBox. Writes the sentence to stderr if even that
// box fails.
void ShowFixedFailure(QWidget* parent) noexcept;

// The real boxes, QMessageBox.
class QtMessageBoxes final : public MessageBoxes {
public:
    void ShowError(QWidget* parent, const BoxText& box) override;
    bool Confirm(QWidget* parent, const BoxText& box, const QString& proceed) override;

    // The boxes as they are shown, for tests and for ShowError and Confirm.
    static std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const BoxText& box);
    static std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const BoxText& box, const QString& proceed);
};

}  // namespace varnel::qt
