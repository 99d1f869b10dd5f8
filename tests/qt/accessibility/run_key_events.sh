#!/usr/bin/env bash
# The masked key goes out through no accessibility event: the real program on
# an X server of its own (Xvfb) and an accessibility bus of its own (a D-Bus
# session, at-spi2-core), with Qt's bridge always on, and a listener that
# records every object:text-changed event (text_changes.py). A key typed into
# the masked key box and then deleted must give events, one a character
# typed and one the deletion, as a screen reader announces them, but no
# character of the key; text typed into the text area afterwards shows that
# the listener hears the window's events with their characters.
#
# Usage: run_key_events.sh VARNEL_BINARY
set -euo pipefail
export LC_ALL=C.UTF-8

readonly program=${1:?usage: run_key_events.sh VARNEL_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
readonly here
# Each wait and each X or bus helper's call takes at most this long.
readonly wait_seconds=${VARNEL_E2E_TIMEOUT:-20}
x11_call_seconds=$wait_seconds

# Debian's Python, for which python3-pyatspi is installed (another python3
# may come first on the PATH).
readonly python=/usr/bin/python3

# A D-Bus session of the run's own, which the accessibility bus joins.
if [ -z "${VARNEL_OWN_DBUS_SESSION:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "key events: dbus-run-session is missing" >&2; exit 1; }
    VARNEL_OWN_DBUS_SESSION=1 exec timeout 170 dbus-run-session -- bash "$0" "$@"
fi

# shellcheck source=tests/support/x11.sh
source "$here/../../support/x11.sh"

# The key, and the text typed into the text area: no character in common.
readonly key='Zq8Wk3Xv'
readonly text='ymno'

fail() {
    printf 'key events: FAILED: %s\n' "$*" >&2
    exit 1
}

workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-a11y.XXXXXX")
xvfb_pid='' app_pid='' listener_pid=''
cleanup() {
    local status=$? pid
    for pid in "$app_pid" "$listener_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "$app_pid" "$listener_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
    done
    if ((status != 0)) && [ -s "$workdir/events.jsonl" ]; then
        echo "key events: what the listener heard:" >&2
        sed 's/^/    /' "$workdir/events.jsonl" >&2
    fi
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT

x11_start_xvfb "$workdir" 1024x768 || fail "no X server"

timeout 150 "$python" "$here/text_changes.py" "$workdir/events.jsonl" 2>"$workdir/listener.log" &
listener_pid=$!
x11_poll "$wait_seconds" grep -qs '"ready"' "$workdir/events.jsonl" ||
    fail "the listener did not start: $(cat "$workdir/listener.log")"

mkdir -m 700 "$workdir/runtime"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$workdir/runtime" \
    timeout 150 "$program" >"$workdir/varnel.log" 2>&1 &
app_pid=$!
window=''
find_window() { window=$(xdotool search --onlyvisible --name '^Varnel$' 2>/dev/null | head -1) && [ -n "$window" ]; }
x11_poll "$wait_seconds" find_window || fail "no window: $(cat "$workdir/varnel.log")"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

# The key box has the focus when the window opens (Alt+K takes it there anyway).
xdotool key --window "$window" alt+k
sleep 0.5
xdotool type --delay 60 "$key"
xdotool key ctrl+a BackSpace
# Tab order: the key box, then the text area.
xdotool key Tab
xdotool type --delay 60 "$text"
heard_text() { grep -q "\"text\": \"${text: -1}\"" "$workdir/events.jsonl"; }
x11_poll "$wait_seconds" heard_text || fail "the listener heard nothing typed into the text area"
sleep 0.5

"$python" - "$workdir/events.jsonl" "$key" "$text" <<'PY' || exit 1
import json
import sys

events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
events = [e for e in events if "type" in e]
key, text = sys.argv[2], sys.argv[3]
problems = []
leaked = [e for e in events if any(c in e["text"] for c in key)]
if leaked:
    problems.append("events carry characters of the key: %s" % leaked)
from_box = [e for e in events if e["role"] == "password text"]
inserted = [e for e in from_box if e["type"].endswith(":insert")]
deleted = [e for e in from_box if e["type"].endswith(":delete")]
if len(inserted) != len(key) or any(e["length"] != 1 for e in inserted):
    problems.append("%d characters typed into the key box, announced as %s" % (len(key), inserted))
if not deleted or sum(e["length"] for e in deleted) < len(key):
    problems.append("the key box's deletion of %d characters was not announced: %s" % (len(key), deleted))
if not any(text[-1] in e["text"] for e in events if e["role"] != "password text"):
    problems.append("the text area's characters were not heard")
for problem in problems:
    print("key events: FAILED:", problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
echo "key events: no character of the key in any event; the typing and the deletion announced"
