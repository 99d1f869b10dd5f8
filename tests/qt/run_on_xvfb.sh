#!/usr/bin/env bash
# Runs a Qt test program on the real X11 platform (xcb) in an X server of its
# own (Xvfb), for what the offscreen platform lacks: the primary selection,
# the window manager's close request, X11's key bindings.
#
# Usage: run_on_xvfb.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
# shellcheck source=tests/support/x11.sh
source "$(dirname "$0")/../support/x11.sh"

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

x11_start_xvfb "$workdir" 1024x768

mkdir -m 700 "$workdir/runtime"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir/runtime" "$@"
