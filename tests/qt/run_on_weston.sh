#!/usr/bin/env bash
# Runs a Qt test program on Qt's Wayland platform, in a Weston headless
# compositor of its own (tests/support/wayland.sh).
#
# Usage: run_on_weston.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
# shellcheck source=tests/support/wayland.sh
source "$(dirname "$0")/../support/wayland.sh"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-weston.XXXXXX")
weston_pid='' test_pid=''
cleanup() {
    local status=$?
    if [ -n "$test_pid" ]; then
        kill "$test_pid" 2>/dev/null || true
        wait "$test_pid" 2>/dev/null || true
    fi
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    if ((status != 0)) && [ -s "$workdir/weston.log" ]; then
        echo "run_on_weston: the compositor's log:" >&2
        sed 's/^/    /' "$workdir/weston.log" >&2
    fi
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT
# Stopped from outside (a timeout, Ctrl+C): the clean-up still ends the compositor.
trap 'exit 130' INT
trap 'exit 143' TERM

wayland_start_weston "$workdir"
# No input method: Qt's Wayland one asks the seat for its text input, and
# Weston's headless backend has no seat (Qt 6.4 then crashes at a key event).
# In the background, so that a signal to this script ends it at once.
QT_QPA_PLATFORM=wayland QT_IM_MODULE=none "$@" &
test_pid=$!
wait "$test_pid"
