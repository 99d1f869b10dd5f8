#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X display of its own (Xvfb),
# for tests that need real windows: Wine makes none without a display.
# Usage: on_xvfb.sh PROGRAM.exe [ARGUMENTS...]
# Needs WINEPREFIX made by prepare_prefix.sh.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX (see prepare_prefix.sh)}"
export WINEDEBUG=${WINEDEBUG:--all}
# shellcheck source=tests/support/x11.sh
source "$(dirname "$0")/../support/x11.sh"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    # Only this run's own: the prefix's Wine processes, then its X server.
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

x11_start_xvfb "$work" 1280x1024

# A window opened while a headless Wine session of this prefix lives does
# not show: let any such session end first.
timeout 120 wineserver -w
timeout 240 wine "$@"
