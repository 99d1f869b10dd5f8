#pragma once
// The standard controls of the forms, as thin owners of their windows: label,
// one-line edit box, multi-line edit box, push button; and the fonts they use.
// Positions and sizes are given in pixels at 96 dpi; the form scales them.

#include <windows.h>

#include <string>

#include "commands/design.h"

namespace varnel::win32 {

class Form;

// A font made for the form's DPI; deleted with the object.
class ScaledFont {
public:
    ScaledFont() noexcept = default;
    // The design's font at the screen's dpi.
    ScaledFont(const app::design::Font& font, int dpi);
    ~ScaledFont();
    ScaledFont(ScaledFont&& other) noexcept;
    ScaledFont& operator=(ScaledFont&& other) noexcept;
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

    HFONT Handle() const noexcept { return handle_; }

private:
    HFONT handle_ = nullptr;
};

using Bounds = app::design::Rect;

// A child window of a form. Windows destroys it with the form.
class Control {
public:
    HWND Handle() const noexcept { return handle_; }
    void SetFont(const ScaledFont& font) noexcept;
    std::wstring Text() const;

protected:
    void CreateChild(Form& parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle, const wchar_t* text,
                     int id, Bounds bounds);

private:
    HWND handle_ = nullptr;
};

class TLabel : public Control {
public:
    void Create(Form& parent, int id, Bounds bounds, const wchar_t* caption);
};

class TButton : public Control {
public:
    void Create(Form& parent, int id, Bounds bounds, const wchar_t* caption);
};

// What the one-line and the multi-line edit box share: Undo, and Redo. An
// edit control keeps a single step, which a second EM_UNDO takes back; Redo
// is that undo of the undo, offered only while the last change to the box
// was an Undo made here.
class EditControl : public Control {
public:
    // Whether Undo and Redo would change something now.
    bool CanUndo() const noexcept;
    bool CanRedo() const noexcept { return undone_; }
    // Takes back the last edit. Nothing after an Undo: there is one step.
    void Undo() noexcept;
    // Takes back the Undo, when it was the last change.
    void Redo() noexcept;
    // To be called on the box's EN_CHANGE: any other change ends the chance
    // to redo.
    void TextChanged() noexcept;

private:
    bool undone_ = false;   // the last change was Undo()
    bool undoing_ = false;  // inside Undo() or Redo(), whose EN_CHANGE is theirs
};

// One-line edit box. A masked box shows a mask character for each one typed.
// A paste puts in only the first line of the clipboard's text.
class TEdit : public EditControl {
public:
    void Create(Form& parent, int id, Bounds bounds, bool masked);
    bool Masked() const noexcept;
    void SetMasked(bool masked) noexcept;

private:
    wchar_t maskCharacter_ = L'*';
};

// Multi-line edit box with both scroll bars and no word wrap.
class TMemo : public EditControl {
public:
    void Create(Form& parent, int id, Bounds bounds);
    // Replaces the whole text in one edit that Undo (Ctrl+Z) takes back, and
    // shows the start of the new text.
    void ReplaceAllUndoable(const std::wstring& text) noexcept;
};

}  // namespace varnel::win32
