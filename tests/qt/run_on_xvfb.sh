#!/usr/bin/env bash
# Runs a Qt test program on the real X11 platform (xcb) in an X server of its
# own (Xvfb), for what the offscreen platform lacks: the primary selection,
# the window manager's close request, X11's key bindings.
#
# Usage: run_on_xvfb.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

command -v Xvfb >/dev/null || { echo "run_on_xvfb: Xvfb is missing (scripts/deps.sh installs it)" >&2; exit 1; }
workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-xvfb.XXXXXX")
xvfb_pid=''
cleanup() {
    local status=$?
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT

# -displayfd: the server takes the first free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 400); do
    grep -q '^[0-9][0-9]*$' "$workdir/display" && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run_on_xvfb: Xvfb did not start: $(cat "$workdir/xvfb.log")" >&2; exit 1; }
    sleep 0.05
done
grep -q '^[0-9][0-9]*$' "$workdir/display" || { echo "run_on_xvfb: Xvfb took no display" >&2; exit 1; }

mkdir -m 700 "$workdir/runtime"
env -u WAYLAND_DISPLAY DISPLAY=":$(cat "$workdir/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir/runtime" "$@"
