#pragma once
// How the program's heap treats the large buffers that a large text needs.

namespace varnel::qt {

// Gives every large buffer (a text of megabytes, its bytes, the converted
// text) pages of its own from the system, returned as soon as it is freed.
// By default glibc raises the size from which it does that to the size of
// each such buffer freed, so that later ones come from the main heap: there
// a growing buffer is copied instead of remapped, and a freed one keeps its
// pages, which after a command or two on a large text adds up to another copy
// of the text or more. Call once at start-up; elsewhere it does nothing.
void ReleaseLargeBuffersPromptly() noexcept;

}  // namespace varnel::qt
