#!/usr/bin/env bash
# Runs a Windows test program under Wine on an X display of its own (Xvfb),
# for tests that need real windows: Wine makes none without a display.
# Usage: on_xvfb.sh PROGRAM.exe [ARGUMENTS...]
# Needs WINEPREFIX made by prepare_prefix.sh.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX (see prepare_prefix.sh)}"
export WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    # Only this run's own: the prefix's Wine processes, then its X server.
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# A window opened while a headless Wine session of this prefix lives does
# not show: let any such session end first.
wineserver -w
timeout 240 wine "$@"
