#pragma once
// Message boxes that a test answers: they record what the window asked and
// show nothing.

#include <QGuiApplication>
#include <QString>

#include <functional>
#include <vector>

#include "qt/messageboxes.h"

namespace varnel::test {

class FakeMessageBoxes final : public qt::MessageBoxes {
public:
    struct Question {
        qt::BoxText box;
        QString proceed;
    };

    void ShowError(QWidget*, const qt::BoxText& box) override {
        NoteCursor();
        errors.push_back(box);
    }
    bool Confirm(QWidget*, const qt::BoxText& box, const QString& proceed) override {
        NoteCursor();
        questions.push_back({box, proceed});
        if (whileAsking) whileAsking();
        return proceedAnswer;
    }

    bool proceedAnswer = false;         // Cancel unless a test says otherwise
    std::function<void()> whileAsking;  // what the user does while a question is up
    bool busyCursorOverABox = false;    // a box must be answerable with the usual pointer
    std::vector<qt::BoxText> errors;
    std::vector<Question> questions;

private:
    void NoteCursor() { busyCursorOverABox = busyCursorOverABox || QGuiApplication::overrideCursor() != nullptr; }
};

}  // namespace varnel::test
