#pragma once
// What the program leaves in the clipboard and in the X primary selection,
// where any program can read it: a command gives up the selection of the
// text it replaced, and the closing window gives up whatever it still owns.

namespace varnel::qt {

// Gives up the X primary selection if this program owns it.
void GiveUpSelection();
// Gives up the clipboard and the X primary selection that this program owns;
// on Wayland the clipboard is left with an empty offer of the program's.
void GiveUpClipboardAndSelection();

}  // namespace varnel::qt
