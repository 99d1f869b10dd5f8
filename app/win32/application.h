#pragma once
// Application: the application object of the Windows program. Start-up,
// the main form, the message loop, the title, and the default display of an
// error that a handler lets escape.

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace varnel::win32 {

class Form;

class Application {
public:
    explicit Application(HINSTANCE instance) noexcept : instance_(instance) {}
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Loads the common controls the forms use.
    void Initialize();

    // Creates a window of form class F as the main form, which the
    // application owns until it ends.
    template <typename F>
    F& CreateForm() {
        auto form = std::make_unique<F>(*this);
        F& created = *form;
        AdoptMainForm(std::move(form));
        return created;
    }

    // Shows the main form and runs the message loop until the main form is
    // closed. Returns the program's exit code.
    int Run(int showCommand);

    const std::wstring& Title() const noexcept { return title_; }
    void SetTitle(std::wstring title) { title_ = std::move(title); }

    // The default display of an error that a handler let escape: its message
    // with a full stop, in an error box captioned with the title.
    void ShowException(const std::exception& error) const noexcept;

    HINSTANCE Instance() const noexcept { return instance_; }

    // Called by a form whose window is being destroyed: closing the main
    // form ends the message loop.
    void FormDestroyed(const Form& form) noexcept;

private:
    void AdoptMainForm(std::unique_ptr<Form> form);
    // Keyboard shortcuts and the form's tab and arrow keys.
    bool PreTranslate(MSG& message) const;

    HINSTANCE instance_;
    std::wstring title_;
    std::unique_ptr<Form> mainForm_;
};

}  // namespace varnel::win32
