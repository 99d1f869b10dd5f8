#pragma once
// What a masked key box tells assistive technology. Every program on the
// accessibility bus (AT-SPI on Linux) receives the text events of every
// control, a screen reader or any other program of the user's, also on
// Wayland, where keystrokes are otherwise private. The line edit's events
// carry the characters typed and, when the key is deleted, the whole old
// key; while a key box masks its key (qt/keybox.h), its text events carry
// the box's mask character in place of each of the key's characters, so
// that a screen reader still says that a character was typed or deleted,
// and how many, but never which.

namespace varnel::qt {

// Puts the mask on every key box's text events from now on; once is enough,
// more often does nothing more.
void MaskKeyBoxAccessibility();

}  // namespace varnel::qt
