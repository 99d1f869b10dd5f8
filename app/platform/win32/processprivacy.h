#pragma once
// Keeps this process's memory, which holds keys and plaintext, out of other
// processes' reach, and its DLLs from the folder it was started in: called
// first thing in the programs' entry points, before any key or text is read.

namespace varnel::win32 {

// DLLs load from the system folder alone (a program run from a Downloads
// folder must not load a DLL planted beside it), and the process's access
// list lets other processes of the same user only ask after it, wait for it
// and end it: not read or write its memory, start threads in it or take its
// handles. Quietly does what the system allows.
void KeepProcessPrivate() noexcept;

}  // namespace varnel::win32
