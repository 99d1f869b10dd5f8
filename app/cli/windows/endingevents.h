#pragma once
// The console's control events that end varnel-cli.exe (Ctrl+C, Ctrl+Break,
// the console window closed, logoff, shutdown): the program ends as Windows'
// own handler ends it, with STATUS_CONTROL_C_EXIT, but never in the middle
// of moving the finished output onto its file, which would leave the
// temporary file behind under its name.

namespace varnel::cli {

// Installs the handler; first, so that handlers installed later (the key
// prompt's) run before it.
void HandleEndingEvents();

}  // namespace varnel::cli
