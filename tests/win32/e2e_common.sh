# shellcheck shell=bash
# The end-to-end runs' shared part, sourced by e2e.sh and e2e_western.sh: an
# X server of the run's own, Wine in it, and the helpers that drive the
# program as a person would and read it back. Needs exe, probe_exe and
# WINEPREFIX set; sets main_window when it starts the program.
: "${exe:?the program to run}" "${probe_exe:?the window probe}" "${WINEPREFIX:?the Wine prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
readonly caption=Varnel
# shellcheck source=tests/support/x11.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- [$SECONDS s] $*"; }

# ---- X server, Wine, clean-up -------------------------------------------------
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    # Only this test's own: the slowing down of the program, the prefix's
    # Wine processes, then its X server.
    if [ -n "${throttle_pid:-}" ]; then kill "$throttle_pid" 2>/dev/null || true; fi
    if [ -n "$app_pid" ]; then kill -CONT "$app_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

x11_start_xvfb "$work" 1280x1024 || fail "no X server"

# Runs a command until it succeeds, at most about $1 seconds.
poll() { x11_poll "$@"; }

# A window opened while a headless Wine session of this prefix lives does
# not show: let any such session end first.
timeout 120 wineserver -w

set_dpi() {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$1" >"$work/dpi.reg"
    timeout 60 wine regedit /S "Z:${work//\//\\}\\dpi.reg"
}

# ---- helpers --------------------------------------------------------------------
windows() { xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null || true; }
window_count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
probe() { timeout 60 wine "$probe_exe" "$caption" | tr -d '\r'; }
keys() { xdotool key --delay 30 "$@"; }
# A command drops the keys and clicks that come while it runs, as a person's
# clicks on a busy window must not act on its result: after a key that runs
# one, the run waits for it to end before the next key: the program answers
# the probe once it takes messages again, after the command or in a box that
# it shows.
command_done() { timeout 180 wine "$probe_exe" "$caption" --wait || fail "the program did not answer"; }
clipboard_in() { printf '%s' "$1" | x11_selection_in clipboard; }
clipboard_out() { x11_selection_out clipboard || true; }

start_program() {
    poll 10 window_count_is 0 || fail "a window of an earlier run is still open"
    wine "$exe" "$@" >"$work/program.log" 2>&1 &
    app_pid=$!
    poll 30 window_count_is 1 || fail "the window did not appear: $(cat "$work/program.log")"
    main_window=$(windows)
    xdotool windowfocus --sync "$main_window"
}

# Closes the window as a person would, and waits for the program to end.
close_program() {
    xdotool windowfocus --sync "$main_window"
    keys alt+F4
    poll 10 window_count_is 0 || fail "the window did not close"
    local ended=0
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || { ended=1; break; }
        sleep 0.1
    done
    [ "$ended" = 1 ] || fail "the program did not end"
    wait "$app_pid" || fail "the program ended with an error"
}

# The text area's text, copied out with Ctrl+A, Ctrl+C while it has the
# focus. Windows' CRLF comes out as LF.
memo_is() {
    keys ctrl+a ctrl+c
    [ "$(clipboard_out)" = "$1" ]
}
expect_memo() {
    poll 10 memo_is "$1" || fail "$2: the text area holds
$(clipboard_out)
instead of
$1"
}

# The box that a command opened: its probe lines.
box_lines() { probe | awk '/^window class=#32770/ {box = 1} box'; }
box_says() { box_lines | grep -qF -- "$1"; }
expect_box() {
    poll 10 window_count_is 2 || fail "$1: no box appeared"
    shift
    local line
    for line in "$@"; do
        poll 5 box_says "$line" || fail "the box does not say \"$line\": $(box_lines)"
    done
}
close_box() {
    keys "$1"
    poll 10 window_count_is 1 || fail "the box did not close"
    command_done
}

