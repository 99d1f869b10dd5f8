#!/usr/bin/env bash
# The real program on a Wayland desktop, in a Weston headless compositor of
# its own (tests/support/wayland.sh), started as a desktop starts it: with
# DISPLAY set as well, and no platform named. Qt picks its Wayland plugin
# (the program would fail on the X11 one: DISPLAY names no server), and the
# window appears as the compositor's own toplevel titled "Varnel", drawn.
# Weston's headless backend has no seat, so nothing types into it here; the
# window's Qt tests drive it on Wayland (run_on_weston.sh).
#
# Usage: run_e2e_wayland.sh VARNEL_BINARY
set -euo pipefail
readonly program=${1:?usage: run_e2e_wayland.sh VARNEL_BINARY}
readonly wait_seconds=${VARNEL_E2E_TIMEOUT:-20}
# shellcheck source=tests/support/wayland.sh
source "$(dirname "$0")/../../support/wayland.sh"

say() { printf 'e2e-wayland: %s\n' "$*"; }
fail() {
    printf 'e2e-wayland: FAILED: %s\n' "$*" >&2
    exit 1
}
[ -x "$program" ] || fail "no program at $program"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-e2e-wayland.XXXXXX")
weston_pid='' app_pid=''
cleanup() {
    local status=$?
    trap - EXIT
    local pid
    for pid in "$app_pid" "$weston_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "$app_pid" "$weston_pid"; do
        if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
    done
    if ((status != 0)); then
        say "the program's messages (the last 30 lines):"
        tail -n 30 "$workdir/varnel.log" >&2 2>/dev/null || true
    fi
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT
# Stopped from outside (a timeout, Ctrl+C): the clean-up still ends the compositor.
trap 'exit 130' INT
trap 'exit 143' TERM

wayland_start_weston "$workdir" || fail "no compositor"
say "Weston on $WAYLAND_DISPLAY"

# The client's side of the protocol, which Qt's Wayland plugin writes to
# stderr with WAYLAND_DEBUG: what the program asked of the compositor.
env -u QT_QPA_PLATFORM DISPLAY=:varnel-no-x-server WAYLAND_DEBUG=client QT_IM_MODULE=none \
    timeout 120 "$program" >"$workdir/varnel.log" 2>&1 &
app_pid=$!

asked() { grep -qE "$1" "$workdir/varnel.log"; }
window_drawn() {
    asked 'xdg_toplevel@[0-9]+\.set_title\("Varnel"\)' &&
        asked 'wl_surface@[0-9]+\.attach\(wl_buffer@[0-9]+' &&
        asked 'wl_surface@[0-9]+\.commit\(\)'
}
for ((tries = wait_seconds * 10; tries > 0; --tries)); do
    window_drawn && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window was drawn"
    sleep 0.1
done
window_drawn || fail "no toplevel titled \"Varnel\" drawn within ${wait_seconds}s"
say "the window is a toplevel of the compositor, titled \"Varnel\", drawn"
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after showing its window"
say "all checks passed"
