#pragma once
// Every block that the program frees is wiped first: the program's own
// strings, and the toolkit's as well, which the program cannot reach to wipe
// them itself (the text area's old document, the text of its lines as laid
// out, the key box's text as it grew). The file defines the C library's free
// and realloc for the whole process, so it is compiled into the program
// itself, not into a library that a program might leave unlinked; a
// sanitizer build, whose runtime brings its own heap, leaves it out.
// The file has nothing to call: being linked in is what it does.
