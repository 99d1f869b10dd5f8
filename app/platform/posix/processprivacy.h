#pragma once
// Keeps this process's memory, which holds keys and plaintext, out of other
// processes' reach, as programs that hold keys do: called first thing in
// main, before any key or text is read.

namespace varnel::posix {

// Not dumpable: no core file is written, and other processes of the same
// user can neither trace it nor read its memory (/proc/PID/mem and the rest
// of /proc/PID belong to root); the core size limit 0 as well, for a
// limit raised again later. Quietly does what the system allows.
void KeepProcessPrivate() noexcept;

}  // namespace varnel::posix
