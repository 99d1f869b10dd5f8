#!/usr/bin/env bash
# The real program on Wayland as a person uses it: Weston on its X11
# backend in an Xvfb of the run's own, which gives the compositor a seat, so
# that xdotool's keys and clicks on Weston's X window reach the program
# through the compositor (tests/support/x11.sh, tests/support/wayland.sh):
#   - text typed into the text area and copied (Ctrl+A, Ctrl+C) is on the
#     compositor's clipboard while the window is open (wl-paste reads it);
#   - once the window's close button (Qt's own decoration: Weston draws
#     none) has closed it and the program has ended, the compositor's
#     clipboard holds no copy of that text: Weston keeps the clipboard of a
#     client that has gone, as GNOME's does, unless the program replaced it.
#
# (A close request during a long command is the Qt tests' to check, through
# the window's hooks: here its timing would be the machine's.)
#
# Usage: run_e2e_wayland_desktop.sh VARNEL_BINARY
set -euo pipefail
export LC_ALL=C.UTF-8
readonly program=${1:?usage: run_e2e_wayland_desktop.sh VARNEL_BINARY}
readonly wait_seconds=${VARNEL_E2E_TIMEOUT:-20}
x11_call_seconds=$wait_seconds
# shellcheck source=tests/support/x11.sh
source "$(dirname "$0")/../../support/x11.sh"
# shellcheck source=tests/support/wayland.sh
source "$(dirname "$0")/../../support/wayland.sh"

say() { printf 'e2e-wayland-desktop: %s\n' "$*"; }
fail() {
    printf 'e2e-wayland-desktop: FAILED: %s\n' "$*" >&2
    exit 1
}
for tool in Xvfb weston xdotool wl-paste convert xwd; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$program" ] || fail "no program at $program"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-e2e-wayland-desktop.XXXXXX")
xvfb_pid='' weston_pid='' app_pid=''
cleanup() {
    local status=$?
    trap - EXIT
    # On a failure, a picture of the screen for the log first.
    if ((status != 0)) && [ -n "${x_display:-}" ] &&
        DISPLAY=$x_display timeout 10 xwd -root -silent >"$workdir/failure.xwd" 2>/dev/null &&
        convert "xwd:$workdir/failure.xwd" "$PWD/e2e-wayland-desktop-failure.png" 2>/dev/null; then
        say "the screen at the failure: $PWD/e2e-wayland-desktop-failure.png"
    fi
    local pid
    for pid in "$app_pid" "$weston_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "$app_pid" "$weston_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
    done
    if ((status != 0)); then
        say "the program's messages:"
        sed 's/^/    /' "$workdir/varnel.log" >&2 2>/dev/null || true
    fi
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT
# Stopped from outside (a timeout, Ctrl+C): the clean-up still ends the compositor.
trap 'exit 130' INT
trap 'exit 143' TERM

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds; fails naming WHAT.
wait_for() {
    local what=$1
    shift
    x11_poll "$wait_seconds" "$@" || fail "timed out after ${wait_seconds}s waiting for $what"
}

# ---- the X server, the compositor in it, the program ----------------------

x11_start_xvfb "$workdir" 1024x768 || fail "no X server"
x_display=$DISPLAY
readonly x_display
wayland_start_weston "$workdir" --backend=x11-backend.so --use-pixman --width=1024 --height=768 ||
    fail "no compositor"
say "Weston on $WAYLAND_DISPLAY, in Xvfb $x_display"
# The X clients drive Weston's window; the Wayland ones reach Weston itself.
xdo() { DISPLAY=$x_display xdotool "$@"; }
clipboard() { timeout "$wait_seconds" wl-paste --no-newline 2>/dev/null || true; }

program_running() { kill -0 "$app_pid" 2>/dev/null && [ "$(ps -o stat= -p "$app_pid")" != Z ]; }
program_ended() { ! program_running; }

# Where Weston put the window: the box around the pixels of the window's
# background colour, which its frame and Qt's decoration share; read while
# the window is the only one, once two pictures in a row agree.
window_x='' window_y='' window_width='' window_height='' last_box=''
window_found() {
    DISPLAY=$x_display timeout "$wait_seconds" xwd -root -silent >"$workdir/screen.xwd" 2>/dev/null || return 1
    local box
    box=$(convert "xwd:$workdir/screen.xwd" -fill black +opaque 'srgb(239,239,239)' -format '%@' info: 2>/dev/null) ||
        return 1
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    window_width=${BASH_REMATCH[1]} window_height=${BASH_REMATCH[2]}
    window_x=${BASH_REMATCH[3]} window_y=${BASH_REMATCH[4]}
    [ "$box" = "$last_box" ] && ((window_width > 300 && window_height > 200)) && return 0
    last_box=$box
    sleep 0.2
    return 1
}
# start_program: starts the program and waits for its window.
start_program() {
    env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=wayland "$program" >>"$workdir/varnel.log" 2>&1 &
    app_pid=$!
    last_box=''
    wait_for "the window on Weston's screen" window_found
    say "the window is at $window_x,$window_y, ${window_width}x${window_height}"
    program_running || fail "the program ended"
}

# click_close: clicks the window's close button (Qt's decoration: Weston
# draws none), at the title bar's right end; the pointer rests on it a
# moment first, as a hand's does.
click_close() {
    xdo mousemove $((window_x + window_width - 17)) $((window_y + 15))
    sleep 0.3
    xdo click 1
}

# expect_ended WHAT: the program ends, with exit status 0, after WHAT; a
# replacement under way when the request came ends first, so a busy machine
# gets three waits' time.
expect_ended() {
    x11_poll $((3 * wait_seconds)) program_ended || fail "the program did not end after $1"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=''
    ((status == 0)) || fail "the program ended with exit status $status after $1"
}

# ---- copying plaintext, closing ---------------------------------------------

start_program
readonly plaintext='a plaintext to forget'
say "typing into the text area and copying it"
xdo mousemove $((window_x + window_width / 2)) $((window_y + window_height * 3 / 4)) click 1
xdo type --delay 40 "$plaintext"
xdo key ctrl+a ctrl+c
clipboard_holds_plaintext() { [ "$(clipboard)" = "$plaintext" ]; }
wait_for "the copied text on the compositor's clipboard" clipboard_holds_plaintext

say "closing the window with its close button"
click_close
expect_ended "its close button"
# The compositor takes over a clipboard whose owner has gone at once.
sleep 0.5
left=$(clipboard)
[ "$left" != "$plaintext" ] || fail "the compositor's clipboard still holds the copied plaintext after the program ended"
say "the clipboard holds '${left}' after the program ended"
say "all checks passed"
