#pragma once
// Clipboard hygiene for a copy of decrypted text: the hints that clipboard
// history and cloud clipboard honour, so that they keep no copy of it, and
// the copy cleared when the program that made it closes.

#include <windows.h>

namespace varnel::win32 {

// Adds to what the clipboard holds now, which owner put there, the formats
// "ExcludeClipboardContentFromMonitorProcessing" and
// "CanIncludeInClipboardHistory" = 0. Nothing when owner does not own it.
// Gives the clipboard's sequence number after that, for ClearClipboardIfUnchanged.
DWORD MarkClipboardPrivate(HWND owner) noexcept;

// Empties the clipboard when nothing has changed it since it had the
// sequence number copied: what it holds is still that copy.
void ClearClipboardIfUnchanged(HWND owner, DWORD copied) noexcept;

}  // namespace varnel::win32
