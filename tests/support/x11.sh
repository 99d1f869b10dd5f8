# shellcheck shell=bash
# What the end-to-end runs of both windows share (tests/qt, tests/win32),
# sourced: an X server of the run's own, polling for a condition, and the
# selections read and set with xclip. Every X client here runs under
# timeout, so that a stuck server fails the run instead of holding it up.

# The seconds that one X client's call may take.
x11_call_seconds=${x11_call_seconds:-20}

# xdotool's calls are short: each gets at most the time of one call.
xdotool() { timeout "$x11_call_seconds" xdotool "$@"; }

# x11_start_xvfb WORKDIR WIDTHxHEIGHT: starts Xvfb on the first free display
# and exports DISPLAY; sets xvfb_pid, which the caller's clean-up ends.
# Fails, with the server's log, if it takes no display within 20 s. A
# server that a client cannot reach is started again: when tests run side
# by side, a server of another test that is just ending on the same
# display number can remove the new one's socket.
x11_start_xvfb() {
    local workdir=$1 size=$2 attempt
    for attempt in 1 2 3; do
        x11_start_one_xvfb "$workdir" "$size" || return 1
        # Reached now, and still a moment later, when the other has surely gone.
        if x11_poll 5 x11_reachable && sleep 0.5 && x11_reachable; then return 0; fi
        echo "Xvfb on $DISPLAY cannot be reached (attempt $attempt), starting another" >&2
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    return 1
}

x11_reachable() { xdotool getdisplaygeometry >/dev/null 2>&1; }

x11_start_one_xvfb() {
    local workdir=$1 size=$2
    # -displayfd: the server takes the first free display and writes its number.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local tries
    for ((tries = 400; tries > 0; --tries)); do
        grep -q '^[0-9][0-9]*$' "$workdir/display" && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    grep -q '^[0-9][0-9]*$' "$workdir/display" || {
        echo "Xvfb did not start: $(cat "$workdir/xvfb.log")" >&2
        return 1
    }
    DISPLAY=":$(cat "$workdir/display")"
    export DISPLAY
}

# x11_poll SECONDS COMMAND...: runs COMMAND until it succeeds, at most about
# SECONDS; fails if it never does.
x11_poll() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# x11_selection_out SELECTION [XCLIP OPTIONS...]: prints the text that the
# selection (clipboard, primary) holds; fails if there is none.
x11_selection_out() {
    local selection=$1
    shift
    timeout "$x11_call_seconds" xclip -selection "$selection" "$@" -out 2>/dev/null
}

# x11_selection_in SELECTION: offers standard input as the selection's text,
# served by an xclip of its own in the background until another takes it.
x11_selection_in() { timeout "$x11_call_seconds" xclip -selection "$1" -in; }
