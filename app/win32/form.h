#pragma once
// Form: a top-level window that holds standard controls and behaves as a
// dialog does (Tab moves between the controls), with a sizing border that
// goes no smaller than the design, a system menu and a minimise box, centred
// on the desktop, in the colour of button faces. Sizes are given at 96 dpi and scaled for the screen's DPI.

#include <windows.h>

#include <string>

#include "win32/controls.h"

namespace varnel::win32 {

class Application;

// How a form looks, as its design gives it.
struct FormDesign {
    const wchar_t* caption;
    int clientWidth;   // pixels at 96 dpi
    int clientHeight;  // pixels at 96 dpi
    app::design::Font font;
    const wchar_t* accelerators;  // name of an accelerator table resource, or nullptr
};

class Form {
public:
    Form(Application& application, const FormDesign& design);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window, hidden; OnCreate runs inside.
    void CreateWindowHandle();
    void Show(int showCommand) noexcept;

    HWND Handle() const noexcept { return handle_; }
    HACCEL Accelerators() const noexcept { return accelerators_; }
    Application& App() const noexcept { return application_; }
    int Dpi() const noexcept { return dpi_; }
    // Pixels at 96 dpi to pixels on this screen.
    int Scale(int pixels) const noexcept;
    // The form's font, which its controls use unless given one of their own.
    const ScaledFont& Font() const noexcept { return font_; }

    void SetCaption(const std::wstring& caption) noexcept;

protected:
    // Destroys the window now; a form whose controls use fonts it owns calls
    // this in its destructor, before the fonts go.
    void DestroyWindowHandle() noexcept;

    // Creates the controls and runs the form's creation handler.
    virtual void OnCreate() {}
    // A command from a control, menu or keyboard shortcut; true when handled.
    virtual bool OnCommand(int /*id*/, int /*notification*/) { return false; }
    // A command of the system menu; true when handled.
    virtual bool OnSystemCommand(unsigned /*command*/) { return false; }
    // The client area's new size, in pixels, once the window has one.
    virtual void OnResize(int /*width*/, int /*height*/) {}

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RememberOrRestoreFocus(bool activating) noexcept;
    void MoveFocus(WPARAM wParam, LPARAM lParam) noexcept;
    void RegisterWindowClass() const;

    Application& application_;
    FormDesign design_;
    int dpi_;
    ScaledFont font_;
    HWND handle_ = nullptr;
    HWND focused_ = nullptr;  // the control to give the focus back to
    HACCEL accelerators_ = nullptr;
    POINT minimumSize_{0, 0};  // the window's size at the design's client size
};

}  // namespace varnel::win32
