#!/usr/bin/env bash
# End-to-end run of the real program, as a person uses it, in an X server of
# its own (Xvfb, so it needs no display):
#   - the key typed into the key box, which must not let it be copied while
#     masked, and shows it again after Ctrl+H; Alt combinations type nothing
#     into it, AltGr+Q types @ on the German layout; a file dragged onto it
#     from another program does not become the key;
#   - the key selected by a double click while shown never reaches the X
#     primary selection: masked again, a middle click into the text area
#     pastes nothing, and xclip reads no key there;
#   - a text with Thai and an empty line pasted through the clipboard;
#   - Encrypt gives the known-answer ciphertext lines, Decrypt the text back,
#     and neither leaves the text it replaced in the primary selection;
#   - Encrypt with an empty key opens the error box, Return closes it and
#     the text is unchanged.
# The text area is read back through the clipboard (Ctrl+A, Ctrl+C, xclip).
#
# Usage: run_e2e.sh VARNEL_BINARY KNOWN_ANSWER_FILE [SCREENSHOT.png]
# With a third argument it also saves a picture of the window (README).
# VARNEL_E2E_TIMEOUT sets the seconds that each wait may take (default 20).
set -euo pipefail
export LC_ALL=C.UTF-8

readonly program=${1:?usage: run_e2e.sh VARNEL_BINARY KNOWN_ANSWER_FILE [SCREENSHOT.png]}
readonly fixture=${2:?usage: run_e2e.sh VARNEL_BINARY KNOWN_ANSWER_FILE [SCREENSHOT.png]}
readonly screenshot=${3:-}
readonly wait_seconds=${VARNEL_E2E_TIMEOUT:-20}
# A helper stuck on the X server must not hold up the run: xdotool's and
# xclip's calls are short, so each gets the time of one wait.
x11_call_seconds=$wait_seconds
# shellcheck source=tests/support/x11.sh
source "$(dirname "$0")/../../support/x11.sh"
# The program to drag from: the build's, beside the window's, unless named.
readonly drag_source=${VARNEL_E2E_DRAG_SOURCE:-$(dirname "$program")/../tests/qt/e2e/drag_source}

# Where the controls are, in window coordinates, read from the window's
# design, where a control's line is {"Name", Kind::..., {left, top, width,
# height}, ...: the centre of each.
design_header="$(dirname "$0")/../../../app/commands/design.h"
readonly design_header
bounds_of() {
    local bounds
    bounds=$(sed -n "s/^ *{\"$1\", Kind::[A-Za-z]*, {\([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)}.*/\1 \2 \3 \4/p" \
        "$design_header")
    [ -n "$bounds" ] || {
        echo "e2e: no control $1 in $design_header" >&2
        exit 1
    }
    echo "$bounds"
}
centre_of() {
    local left top width height
    read -r left top width height <<<"$(bounds_of "$1")"
    echo "$((left + width / 2)) $((top + height / 2))"
}
read -r -a key_box <<<"$(centre_of Edit)"
read -r -a memo <<<"$(centre_of Memo)"
read -r -a encrypt_button <<<"$(centre_of Encrypt)"
read -r -a decrypt_button <<<"$(centre_of Decrypt)"
# On the key's first characters, where a double click selects a word of it.
read -r -a key_start <<<"$(($(bounds_of Edit | cut -d' ' -f1) + 14)) ${key_box[1]}"
readonly key_box memo encrypt_button decrypt_button key_start
readonly screen_width=1024 screen_height=768

say() { printf 'e2e: %s\n' "$*"; }
fail() {
    printf 'e2e: FAILED: %s\n' "$*" >&2
    exit 1
}

for tool in Xvfb xdotool xclip; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$program" ] || fail "no program at $program"
[ -r "$fixture" ] || fail "no known-answer file at $fixture"
[ -x "$drag_source" ] || fail "no drag source at $drag_source (VARNEL_E2E_DRAG_SOURCE names it)"

workdir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-e2e.XXXXXX")
xvfb_pid='' app_pid='' drag_pid='' clip_pids=() window='' box=''

# Ends what this script started, however it exits; on a failure first keeps
# a picture of the screen and the program's own messages for the log.
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if ((status != 0)) && [ -n "$window" ]; then
        if command -v xwd >/dev/null && command -v convert >/dev/null &&
            xwd -root -silent >"$workdir/failure.xwd" 2>/dev/null &&
            convert "xwd:$workdir/failure.xwd" "$PWD/e2e-failure.png" 2>/dev/null; then
            say "the screen at the failure: $PWD/e2e-failure.png"
        fi
        find_box && say "a message box ($box) is open over the window"
    fi
    if ((status != 0)) && [ -s "$workdir/varnel.log" ]; then
        say "the program's messages:"
        sed 's/^/    /' "$workdir/varnel.log" >&2
    fi
    local pid
    for pid in "$app_pid" "$drag_pid" "${clip_pids[@]}" "$xvfb_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    for pid in "$app_pid" "$drag_pid" "${clip_pids[@]}" "$xvfb_pid"; do
        if [ -n "$pid" ]; then wait "$pid" 2>/dev/null || true; fi
    done
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

now_us() { echo "${EPOCHREALTIME/./}"; }

# The program runs (an ended child stays a zombie until waited for, so its
# state is read rather than its pid tried).
program_running() {
    local stat
    stat=$(cat "/proc/$app_pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# wait_for WHAT COMMAND...: polls COMMAND until it succeeds; fails naming
# WHAT after the timeout, or at once if the program has ended.
wait_for() {
    local what=$1
    shift
    local deadline=$(($(now_us) + wait_seconds * 1000000))
    until "$@"; do
        if [ -n "$app_pid" ] && ! program_running; then
            local status=0
            wait "$app_pid" || status=$?
            fail "the program ended (exit status $status) while waiting for $what"
        fi
        (($(now_us) < deadline)) || fail "timed out after ${wait_seconds}s waiting for $what"
        sleep 0.05
    done
}

# geometry ID: prints "X Y WIDTH HEIGHT" of window ID.
geometry() {
    local name value x='' y='' width='' height=''
    while IFS='=' read -r name value; do
        case $name in X) x=$value ;; Y) y=$value ;; WIDTH) width=$value ;; HEIGHT) height=$value ;; esac
    done < <(xdotool getwindowgeometry --shell "$1")
    [ -n "$height" ] || fail "no geometry for window $1"
    echo "$x $y $width $height"
}

# ---- the X server and the program ----------------------------------------

start_x_server() {
    x11_start_xvfb "$workdir" "${screen_width}x${screen_height}" || fail "no X server"
    say "Xvfb on display $DISPLAY"
}

start_program() {
    mkdir -m 700 "$workdir/runtime"
    # The real X11 platform, whatever the caller set for the offscreen tests.
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir/runtime" \
        "$program" >"$workdir/varnel.log" 2>&1 &
    app_pid=$!
    main_window_shown() {
        local ids
        ids=$(xdotool search --onlyvisible --name '^Varnel$' 2>/dev/null) || return 1
        [ "$(wc -w <<<"$ids")" -eq 1 ] && window=$ids
    }
    wait_for "the window titled exactly \"Varnel\"" main_window_shown
    say "window $window is shown"

    local x y width height
    read -r x y width height < <(geometry "$window")
    local designed
    designed=$(sed -n 's/.*kClientWidth = \([0-9]*\);.*/\1/p' "$design_header")x$(
        sed -n 's/.*kClientHeight = \([0-9]*\);.*/\1/p' "$design_header")
    [ "${width}x${height}" = "$designed" ] || fail "the window is ${width}x${height}, not $designed"
    # Centred by the program itself: nothing else centres it without a window manager.
    local off_x=$((2 * x + width - screen_width)) off_y=$((2 * y + height - screen_height))
    ((off_x >= -1 && off_x <= 1 && off_y >= -1 && off_y <= 1)) ||
        fail "the window at $x,$y is not centred on the ${screen_width}x${screen_height} screen"
    xdotool windowfocus --sync "$window"
}

# ---- the clipboard --------------------------------------------------------

clip_get() { x11_selection_out clipboard -target UTF8_STRING >"$1"; }
clip_holds() { clip_get "$workdir/clip.now" && cmp -s "$1" "$workdir/clip.now"; }

# clip_set FILE: puts FILE's bytes on the clipboard and waits until they are
# served. A new owner can take a moment to be seen, so it waits for that
# and, should the owner have gone, offers the bytes again.
clip_set() {
    local attempt
    for attempt in 1 2 3; do
        xclip -quiet -selection clipboard -in "$1" >/dev/null 2>&1 &
        clip_pids+=($!)
        local deadline=$(($(now_us) + wait_seconds * 1000000 / 3))
        while (($(now_us) < deadline)); do
            clip_holds "$1" && return 0
            kill -0 "${clip_pids[-1]}" 2>/dev/null || break
            sleep 0.05
        done
        kill "${clip_pids[-1]}" 2>/dev/null || true
        say "the clipboard did not take the text (attempt $attempt), offering it again"
    done
    fail "the clipboard never served the text of $1"
}

sentinels=0
# Puts a text on the clipboard that no control holds, so that a copy shows
# itself by replacing it.
clip_set_sentinel() {
    sentinels=$((sentinels + 1))
    printf 'varnel-e2e-sentinel-%d' "$sentinels" >"$workdir/sentinel"
    clip_set "$workdir/sentinel"
}
clip_replaced() { clip_get "$1" && ! cmp -s "$workdir/sentinel" "$1"; }

# ---- the window -----------------------------------------------------------

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# copy_out X Y OUT WHAT: copies all of the control at X,Y into OUT.
copy_out() {
    clip_set_sentinel
    click "$1" "$2"
    xdotool key ctrl+a ctrl+c
    wait_for "$4 to reach the clipboard" clip_replaced "$3"
}

# expect_memo FILE WHAT: the text area holds exactly FILE's text.
expect_memo() {
    copy_out "${memo[@]}" "$workdir/memo.out" "the text area's text"
    if ! cmp -s "$1" "$workdir/memo.out"; then
        say "expected:" && cat "$1" && echo
        say "found:" && cat "$workdir/memo.out" && echo
        fail "$2"
    fi
}

# The boxes carry the title too: a visible window named Varnel other than the main one.
find_box() {
    local id
    box=''
    for id in $(xdotool search --onlyvisible --name '^Varnel$' 2>/dev/null); do
        [ "$id" != "$window" ] && box=$id
    done
    [ -n "$box" ]
}
no_box() { ! find_box; }

# Types the key into the key box and reads it back shown (Ctrl+H); leaves
# the key masked again. For a character that the keyboard map lacks (Thai
# here) xdotool maps a spare key code for a moment, and a program that reads
# the map a little late sees another character: a slow pace makes that rare,
# and reading the key back catches it, so the key is typed again.
type_key() {
    say "typing the key"
    local attempt
    for attempt in 1 2 3 4; do
        click "${key_box[@]}"
        xdotool key ctrl+a BackSpace
        xdotool type --delay 120 "$key"
        xdotool key ctrl+h
        copy_out "${key_box[@]}" "$workdir/key.out" "the shown key"
        xdotool key ctrl+h
        cmp -s "$workdir/key" "$workdir/key.out" && return 0
        say "the key box holds '$(cat "$workdir/key.out")', not the key (attempt $attempt)"
    done
    fail "the typed key did not arrive in the key box"
}

join_lines() {
    local separator=''
    for line; do
        printf '%s%s' "$separator" "$line"
        separator=$'\n'
    done
}

# ---- the known answer -----------------------------------------------------

key='' texts=() ciphers=()
while IFS= read -r row; do
    case $row in '#'* | '') continue ;; esac
    case ${row%%=*} in
        key) key=${row#*=} ;;
        text) texts+=("${row#*=}") ;;
        cipher) ciphers+=("${row#*=}") ;;
    esac
done <"$fixture"
if [ -z "$key" ] || ((${#texts[@]} == 0 || ${#texts[@]} != ${#ciphers[@]})); then
    fail "$fixture holds no key, or not one cipher row for each text row"
fi
printf '%s' "$key" >"$workdir/key"
join_lines "${texts[@]}" >"$workdir/text"
join_lines "${ciphers[@]}" >"$workdir/cipher"

# ---- the run --------------------------------------------------------------

start_x_server
start_program

type_key

# expect_key TEXT WHAT: the key box, shown for a moment, holds exactly TEXT.
expect_key() {
    printf '%s' "$1" >"$workdir/key.expected"
    xdotool key ctrl+h
    copy_out "${key_box[@]}" "$workdir/key.out" "the shown key"
    xdotool key ctrl+h
    cmp -s "$workdir/key.expected" "$workdir/key.out" || fail "$2 (the key box holds '$(cat "$workdir/key.out")')"
}

say "checking that Alt combinations type nothing into the masked key"
click "${key_box[@]}"
xdotool key End alt+x alt+shift+x alt+1
expect_key "$key" "an Alt combination typed a character into the key"
if timeout "$wait_seconds" setxkbmap -layout de 2>"$workdir/setxkbmap.log"; then
    say "checking that AltGr+Q types @ on the German layout"
    click "${key_box[@]}"
    xdotool key End ISO_Level3_Shift+q
    expect_key "$key@" "AltGr+Q did not type @ into the key"
    click "${key_box[@]}"
    xdotool key End BackSpace
    timeout "$wait_seconds" setxkbmap -layout us || fail "setxkbmap could not set the US layout back"
    expect_key "$key" "the key is not the typed one after AltGr"
else
    fail "setxkbmap could not set the German layout: $(cat "$workdir/setxkbmap.log")"
fi

# drag_to_key_box ARGUMENTS...: starts the drag source with ARGUMENTS and
# drags from it onto the key box, as a person does with the mouse.
drag_to_key_box() {
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir/runtime" \
        "$drag_source" "$@" >>"$workdir/drag.log" 2>&1 &
    drag_pid=$!
    local source=''
    source_shown() { source=$(xdotool search --onlyvisible --name '^varnel-e2e-drag-source$' 2>/dev/null | head -1) && [ -n "$source" ]; }
    wait_for "the drag source's window" source_shown
    xdotool mousemove --window "$source" 80 40 mousedown 1
    local step
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove --window "$window" $((key_box[0] * step / 8)) $((key_box[1] * step / 8))
        sleep 0.1
    done
    xdotool mousemove --window "$window" "${key_box[@]}"
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
    kill "$drag_pid" 2>/dev/null || true
    wait "$drag_pid" 2>/dev/null || true
    drag_pid=''
    # The source took the keyboard focus when it opened.
    xdotool windowfocus --sync "$window"
}

say "checking that a file dropped on the key box does not become the key"
# First a text, which the box takes (its first line at the end of the key),
# so that the drag itself is known to work; then a file, which it refuses.
click "${key_box[@]}"
xdotool key End
drag_to_key_box --text $'-dropped\nnext line'
expect_key "$key-dropped" "a dragged text did not arrive in the key box (the drag does not work)"
click "${key_box[@]}"
xdotool key End
for _ in 1 2 3 4 5 6 7 8; do xdotool key BackSpace; done
expect_key "$key" "the key is not the typed one after the dragged text"
printf 'the first line of a file\n' >"$workdir/dropped.txt"
drag_to_key_box "$workdir/dropped.txt"
expect_key "$key" "a file dropped on the key box changed the key"

say "checking that the masked key box does not give its key away"
# Copy from the masked box, then paste into the empty text area with a mark
# behind it: the area must show the clipboard as it was, not the key.
clip_set_sentinel
click "${key_box[@]}"
xdotool key ctrl+a ctrl+c
click "${memo[@]}"
xdotool key ctrl+v
xdotool type '#mark'
clip_set_marked() { clip_get "$workdir/memo.out" && [ "$(tail -c 5 "$workdir/memo.out")" = '#mark' ]; }
xdotool key ctrl+a ctrl+c
wait_for "the text area's text to reach the clipboard" clip_set_marked
printf '%s#mark' "$(cat "$workdir/sentinel")" >"$workdir/masked.expected"
cmp -s "$workdir/masked.expected" "$workdir/memo.out" ||
    fail "the masked key box let its text be copied (pasted: '$(cat "$workdir/memo.out")')"
xdotool key ctrl+a BackSpace

say "checking that the shown key never reaches the primary selection"
# Shown, double-clicked (which selects a word of it), masked again; then a
# middle click into the empty text area with a mark behind it.
primary_get() { x11_selection_out primary -target UTF8_STRING || true; }
printf 'varnel-e2e-primary' | x11_selection_in primary
xdotool key ctrl+h
xdotool mousemove --window "$window" "${key_start[@]}" click --repeat 2 --delay 80 1
xdotool key ctrl+h
primary=$(primary_get)
if [ -n "$primary" ] && [[ "$key" == *"$primary"* ]]; then
    fail "the primary selection holds '$primary', part of the key"
fi
clip_set_sentinel
click "${memo[@]}"
xdotool click 2
xdotool type '#mark'
xdotool key ctrl+a ctrl+c
wait_for "the text area's text to reach the clipboard" clip_set_marked
[ "$(cat "$workdir/memo.out")" = '#mark' ] ||
    fail "a middle click pasted '$(cat "$workdir/memo.out")' into the text area"
xdotool key ctrl+a BackSpace

say "pasting ${#texts[@]} lines with Thai and an empty line"
clip_set "$workdir/text"
click "${memo[@]}"
xdotool key ctrl+v
expect_memo "$workdir/text" "the pasted text is not the text put on the clipboard"

# expect_no_primary FILE WHAT: the primary selection does not hold FILE's
# text, which the text area had selected (Ctrl+A) before the command.
expect_no_primary() {
    primary_get >"$workdir/primary.out"
    ! cmp -s "$1" "$workdir/primary.out" || fail "the primary selection still holds $2"
}

say "Encrypt"
click "${encrypt_button[@]}"
expect_no_primary "$workdir/text" "the plaintext after Encrypt"
expect_memo "$workdir/cipher" "Encrypt did not give the known ciphertext lines"

say "Decrypt"
click "${decrypt_button[@]}"
expect_no_primary "$workdir/cipher" "the ciphertext after Decrypt"
expect_memo "$workdir/text" "Decrypt did not give the text back"

say "Encrypt with an empty key"
click "${key_box[@]}"
xdotool key ctrl+a BackSpace
click "${encrypt_button[@]}"
wait_for "the error box" find_box
say "error box $box is shown"
read -r box_x box_y box_width box_height < <(geometry "$box")
read -r main_x main_y main_width main_height < <(geometry "$window")
((box_x >= main_x && box_y >= main_y && box_x + box_width <= main_x + main_width &&
    box_y + box_height <= main_y + main_height)) ||
    fail "the error box (${box_width}x${box_height} at $box_x,$box_y) is not over the window"
xdotool windowfocus --sync "$box" key Return
wait_for "Return to close the error box" no_box
expect_memo "$workdir/text" "the text changed after the key error"

if [ -n "$screenshot" ]; then
    say "picture of the window"
    for tool in xwd convert; do
        command -v "$tool" >/dev/null || fail "$tool is needed for the picture (scripts/deps.sh installs it)"
    done
    type_key
    click "${encrypt_button[@]}"
    expect_memo "$workdir/cipher" "Encrypt did not give the known ciphertext lines"
    # The ciphertext, an empty line, and the text it came from below it.
    { cat "$workdir/cipher" && printf '\n\n' && cat "$workdir/text"; } >"$workdir/shown"
    clip_set "$workdir/shown"
    click "${memo[@]}"
    xdotool key ctrl+a ctrl+v
    expect_memo "$workdir/shown" "the text for the picture did not arrive"
    click "${memo[@]}"
    xdotool key ctrl+End mousemove 0 0
    # Waits for the screen to settle: two pictures in a row alike.
    screen_settled() {
        xwd -root -silent >"$workdir/screen.new"
        cmp -s "$workdir/screen.new" "$workdir/screen.old" && return 0
        mv "$workdir/screen.new" "$workdir/screen.old"
        sleep 0.2
        return 1
    }
    wait_for "the screen to settle" screen_settled
    read -r x y width height < <(geometry "$window")
    convert "xwd:$workdir/screen.new" -crop "${width}x${height}+${x}+${y}" +repage -strip "$screenshot"
    say "saved $screenshot"
fi

program_running || fail "the program ended after the checks"
say "all checks passed"
