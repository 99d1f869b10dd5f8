# shellcheck shell=bash
# What the window's runs on Wayland share, sourced: Weston's headless
# compositor of the run's own, in a runtime folder of its own. The
# compositor runs under timeout, so that a stuck one ends with the run.
#
# Weston's headless backend has no seat: no keyboard or pointer reaches a
# client and no client can set the clipboard, and it offers no
# virtual-keyboard protocol for a typing tool (wtype); the window's tests
# drive it through their test hooks there. Its X11 backend, in an Xvfb, has
# one: xdotool's keys and clicks on Weston's X window reach the Wayland
# client that has the focus, as on a desktop.

# The seconds that the compositor may run at most.
wayland_compositor_seconds=${wayland_compositor_seconds:-900}

# wayland_start_weston WORKDIR [BACKEND OPTIONS...]: starts Weston, on its
# headless backend unless options name another, with the socket
# WORKDIR/runtime/varnel-wayland and exports XDG_RUNTIME_DIR and
# WAYLAND_DISPLAY (DISPLAY unset, so that nothing falls back to X11); sets
# weston_pid, which the caller's clean-up ends. Fails, with the
# compositor's log, if its socket does not come within 20 s.
wayland_start_weston() {
    local workdir=$1
    shift
    (($#)) || set -- --backend=headless-backend.so
    command -v weston >/dev/null || {
        echo "wayland: weston is missing (scripts/deps.sh installs it)" >&2
        return 1
    }
    mkdir -m 700 "$workdir/runtime"
    XDG_RUNTIME_DIR="$workdir/runtime" timeout "$wayland_compositor_seconds" \
        weston "$@" --socket=varnel-wayland --idle-time=0 --no-config \
        --log="$workdir/weston.log" >/dev/null 2>&1 &
    weston_pid=$!
    local tries
    for ((tries = 400; tries > 0; --tries)); do
        [ -S "$workdir/runtime/varnel-wayland" ] && break
        kill -0 "$weston_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -S "$workdir/runtime/varnel-wayland" ] || {
        echo "wayland: Weston did not start: $(cat "$workdir/weston.log" 2>/dev/null)" >&2
        return 1
    }
    export XDG_RUNTIME_DIR="$workdir/runtime" WAYLAND_DISPLAY=varnel-wayland
    unset DISPLAY
}
