#pragma once
// Identifiers shared by the resource script and the code.

// Command: show or mask the key. Also an entry of the system menu, whose
// command numbers must leave the low four bits free and stay below 0xF000.
#define IDM_SHOWKEY 0x0110
// Commands: the items of the "Code page" submenu, in the system menu and in
// the text area's context menu, IDM_CODEPAGE + IDM_CODEPAGE_STEP * item:
// item 0 the system's code page, then the offered ones in their order. The
// step keeps the low four bits free for the system menu.
#define IDM_CODEPAGE 0x0200
#define IDM_CODEPAGE_STEP 0x10
// Commands: undo and redo in the key box when it has the focus, else in the
// text area, wherever the focus is (after a command, on its button).
#define IDM_UNDO 201
#define IDM_REDO 202
// Commands: open a text file in the text area, save its text as a file
// (Ctrl+O, Ctrl+S, and the text area's context menu).
#define IDM_OPENFILE 203
#define IDM_SAVEFILE 204

#define IDC_LABELKEY 101
#define IDC_EDIT 102
#define IDC_MEMO 103
#define IDC_ENCRYPT 104
#define IDC_DECRYPT 105

// The progress window of a long command; its Cancel button is IDCANCEL.
#define IDD_PROGRESS 300
#define IDC_PROGRESS_LABEL 301
#define IDC_PROGRESS_BAR 302
