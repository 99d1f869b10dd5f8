#pragma once
// The main window's design, written once: its size, its font and its
// controls in tab order, with their names, places and sizes (pixels at
// 96 dpi), fonts and captions. The Windows window is built from it; the Qt
// form (qt/mainform.ui) and both programs' tests are held to it.

#include <stdexcept>
#include <string_view>

namespace varnel::app::design {

struct Rect {
    int left, top, width, height;
};

// Which characters a font is asked for; Windows picks the face's variant
// from it.
enum class Charset { Default, Western, Thai };

struct Font {
    std::string_view face;
    int points;
    Charset charset;
};

enum class Kind { Label, KeyBox, TextArea, Button };

struct Control {
    std::string_view name;
    Kind kind;
    Rect bounds;
    Font font;
    std::string_view caption;     // a label's or button's text
    std::string_view accessible;  // the name a screen reader says
};

inline constexpr std::string_view kFormName = "Form1";
inline constexpr int kClientWidth = 665;
inline constexpr int kClientHeight = 457;
inline constexpr Font kFormFont{"Arial", 8, Charset::Western};

// In tab order; the label comes first, as it names the key box.
inline constexpr Control kControls[] = {
    {"LabelKey", Kind::Label, {8, 17, 19, 14}, {"Arial", 8, Charset::Default}, "Key", "Key"},
    {"Edit", Kind::KeyBox, {36, 14, 456, 21}, {"MS Sans Serif", 8, Charset::Thai}, "", "Key"},
    {"Memo", Kind::TextArea, {0, 52, 665, 405}, {"MS Sans Serif", 8, Charset::Western}, "", "Text"},
    {"Encrypt", Kind::Button, {505, 14, 70, 23}, kFormFont, "Encrypt", "Encrypt"},
    {"Decrypt", Kind::Button, {585, 14, 70, 23}, kFormFont, "Decrypt", "Decrypt"},
};

// The control of that name; the design has every name the programs use.
constexpr const Control& ControlNamed(std::string_view name) {
    for (const Control& control : kControls)
        if (control.name == name) return control;
    throw std::invalid_argument("no control of that name in the design");
}

}  // namespace varnel::app::design
