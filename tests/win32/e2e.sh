#!/usr/bin/env bash
# End-to-end run of the Windows program under Wine, in a real X window on
# Xvfb, driven as a person would: keys with xdotool, text in and out through
# the clipboard with xclip. The window's layout, tab order and boxes are read
# back with window_probe.exe, which asks Windows (Wine) across processes; it
# also searches the program's memory for a loaded key.
#
# Usage: e2e.sh VARNEL_EXE WINDOW_PROBE_EXE FIXTURE [SCREENSHOT_PNG]
# Needs WINEPREFIX made by prepare_prefix.sh. FIXTURE is the window's
# known-answer file: its key and text must give its ciphertext lines here
# too, as they do in the Linux program.
# shellcheck disable=SC2119 # start_program passes its arguments, none here, to the program
set -euo pipefail

# shellcheck disable=SC2034 # exe: e2e_common.sh uses it
exe=$1 probe_exe=$2 fixture=$3 screenshot=${4:-}
: "${WINEPREFIX:?set WINEPREFIX (see prepare_prefix.sh)}"
# shellcheck source=e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

# ---- the fixture ------------------------------------------------------------
key=$(sed -n 's/^key=//p' "$fixture")
plaintext=$(sed -n 's/^text=//p' "$fixture")
ciphertext=$(sed -n 's/^cipher=//p' "$fixture")
{ [ -n "$key" ] && [ -n "$plaintext" ] && [ -n "$ciphertext" ]; } || fail "no key, text or cipher in $fixture"

# The window as its design draws it (the probe gives sizes back at 96 dpi).
expected_form() { timeout 60 wine "$probe_exe" --design "$1" | tr -d '\r'; }
expect_form() {
    diff <(expected_form "$1") <(probe) >"$work/form.diff" || fail "the window at $1 dpi differs:
$(cat "$work/form.diff")"
}

# ---- the run ----------------------------------------------------------------------
set_dpi 96
step "the window at 96 dpi"
start_program
expect_form 96

step "other processes of the user cannot read the window's memory"
# Its access list read back as another process of the same user reads it:
# the right to ask after it (0x1000), none to its memory (0x10, 0x20, 0x08),
# threads (0x02) or handles (0x40).
access=$(timeout 60 wine "$probe_exe" --access varnel.exe | tr -d '\r')
rights=$(sed -n 's/^access protected=[01] user=0x\([0-9a-f]*\)$/\1/p' <<<"$access")
[ -n "$rights" ] || fail "varnel.exe's access list cannot be read back: $access"
(((16#$rights & 0x7a) == 0 && (16#$rights & 0x1000) != 0)) ||
    fail "varnel.exe's access list does not keep other processes of the user from its memory: $access"

step "key and text (Thai included) pasted; Tab leads from the key box to the text area"
# The key box has the focus first.
clipboard_in "$key"
keys ctrl+v
keys Tab
clipboard_in "$plaintext"
keys ctrl+v
expect_memo "$plaintext" "after pasting"
if [ -n "$screenshot" ]; then
    keys ctrl+Home
    timeout 60 import -window "$main_window" "$screenshot"
    step "screenshot: $screenshot"
fi

step "Encrypt gives the known-answer ciphertext; Ctrl+Z takes it back in one step, Ctrl+Y redoes it"
keys Tab space  # Tab: to Encrypt
command_done
keys shift+Tab  # back to the text area
expect_memo "$ciphertext" "after Encrypt"
keys ctrl+z
expect_memo "$plaintext" "after Undo"
keys ctrl+y
expect_memo "$ciphertext" "after Redo"

step "Decrypt gives the text back"
keys Tab Tab space  # to Decrypt
command_done
keys shift+Tab shift+Tab
expect_memo "$plaintext" "after Decrypt"

step "a wrong key: the question, with Cancel the default"
keys Tab space  # Encrypt again
command_done
keys shift+Tab
expect_memo "$ciphertext" "after the second Encrypt"
keys shift+Tab  # the key box, its text selected
xdotool type --delay 30 "wrong"
keys Tab Tab Tab space  # Decrypt
expect_box "Decrypt with a wrong key" "text=The key is probably wrong, or the text is damaged." \
    "text=Line 1 does not decrypt to text with this key." "text=Decrypt anyway" \
    "control class=Button id=2 "  # Cancel, in the system's language ("ยกเลิก" on a Thai one)
close_box Return
keys shift+Tab shift+Tab
expect_memo "$ciphertext" "after Cancel"

step "Decrypt anyway: the lenient result, which Ctrl+Z takes back"
# Wine 8's Thai shaping can crash on the random Thai marks that a wrong key
# may produce (Windows has no such trouble); this key, found by trying,
# turns this line into printable ASCII.
readonly damaged_line="ZSD+gecpduQ" odd_key="wrong242" lenient_result='"{gK?#d'
clipboard_in "$damaged_line"
keys ctrl+a ctrl+v shift+Tab
xdotool type --delay 30 "$odd_key"
keys Tab Tab Tab space
expect_box "Decrypt with another wrong key" "text=Decrypt anyway"
keys shift+Tab space  # from Cancel to "Decrypt anyway", pressed
poll 10 window_count_is 1 || fail "the question did not close"
command_done
keys shift+Tab shift+Tab
expect_memo "$lenient_result" "after Decrypt anyway"
keys ctrl+z
expect_memo "$damaged_line" "after Undo of Decrypt anyway"

step "an empty key: the error box, and the text unchanged"
keys shift+Tab BackSpace  # the key box, its text selected and deleted
keys Tab Tab space  # Encrypt
expect_box "Encrypt without a key" \
    "text=Blowfish: Key must be between 1 and 56 bytes.\\n\\nThe key has 0 bytes in code page 874 (Thai). The text was not changed."
close_box Return
keys shift+Tab
expect_memo "$damaged_line" "after the key error"

step "a character code page 874 lacks: the error names it and its line"
keys shift+Tab
xdotool type --delay 30 "k"
keys Tab
clipboard_in $'first\n\ncaf\u00e9'
keys ctrl+a ctrl+v
keys Tab space
# shellcheck disable=SC1111 # the curly quotes are the program's own text
expect_box "Encrypt a text with an é" \
    "text=The text contains a character that code page 874 (Thai) cannot represent (“é”, U+00E9).\\n\\nLine 3 could not be converted. The text was not changed."
close_box Return
keys shift+Tab
expect_memo $'first\n\ncaf\u00e9' "after the code page error"

step "Ctrl+H shows the key and masks it again"
keys shift+Tab ctrl+h
poll 5 eval 'probe | grep -q "id=102 .* password=0"' || fail "Ctrl+H did not show the key"
keys ctrl+h
poll 5 eval 'probe | grep -q "id=102 .* password=1"' || fail "Ctrl+H did not mask the key"

close_program

# ---- a second run: the key box's paste, undo after a command, odd characters
# The key box is read across processes while the key is shown; the text area
# is read the same way here, which leaves its selection and undo alone. Line
# breaks come back as "\n", as the probe writes them.
control_text() { probe | awk -v id="$1" '$1 == "control" && $3 == "id=" id { print substr($0, index($0, " text=") + 6) }'; }
control_is() { [ "$(control_text "$1")" = "$2" ]; }
expect_control() {
    poll 10 control_is "$1" "$2" || fail "$3: control $1 holds
$(control_text "$1")
instead of
$2"
}
expect_key() { expect_control 102 "$1" "$2"; }
expect_text() { expect_control 103 "$1" "$2"; }
key_shown_is() { probe | grep -q "id=102 .* password=$1"; }
# Waits until the program has handled every key sent before: Ctrl+H, which
# masks and shows the key, goes through the same queue and can be seen.
settle() {
    keys ctrl+h
    poll 5 key_shown_is 1 || fail "Ctrl+H did not mask the key"
    keys ctrl+h
    poll 5 key_shown_is 0 || fail "Ctrl+H did not show the key"
}
# Clicks a control with the mouse, as a person would.
click() {
    local at
    at=$(timeout 60 wine "$probe_exe" "$caption" "$1" | tr -d '\r') || fail "no control $1 to click"
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove --sync $at click 1
}
one_line() { printf '%s' "$1" | awk 'NR > 1 { printf "\\n" } { printf "%s", $0 }'; }

step "a second run, the key shown"
start_program
keys ctrl+h
poll 5 key_shown_is 0 || fail "Ctrl+H did not show the key"

# Types a text into the text area one character at a time, each read back
# before the next. xdotool gives a character that the keyboard map lacks a
# key of its own only for an instant, and Wine may read that key press
# before it has seen the new map: then the character is missing or another
# one; it is taken back and typed again.
text_is() { [ "$(control_text 103)" = "$1" ]; }
type_checked() {
    local text=$1 typed='' character tries
    for ((i = 0; i < ${#text}; i++)); do
        character=${text:i:1}
        for tries in 1 2 3 4 5; do
            xdotool type --delay 100 "$character"
            poll 2 text_is "$typed$character" && break
            ((tries < 5)) || fail "typing \"$character\" after \"$typed\" gave $(control_text 103)"
            # Back to what was typed before: as many BackSpaces as extra characters.
            local now
            now=$(control_text 103)
            while [ "${#now}" -gt "${#typed}" ]; do
                keys BackSpace
                now=${now:0:${#now}-1}
            done
            poll 2 text_is "$typed" || fail "could not take back a mistyped character: $(control_text 103)"
        done
        typed+=$character
    done
}

step "Thai typed as a person types it, with marks above and below the letters"
# In the Thai locale's prefix set-up (prepare_prefix.sh) Wine takes typed
# Thai, and draws it, vowels below the letters included. A mark typed alone
# or after a Latin letter would still crash Wine's shaping (README).
keys Tab  # the text area
type_checked "ภาษาไทย กุ้ง ปู่ น้ำ"
keys ctrl+a Delete shift+Tab  # back to the key box

step "a pasted key keeps the text before its first line break (CR or LF), a tab included"
# clipboard | keys that paste | the key then | what
paste_cases=(
    $'secret\n' ctrl+v secret "a line feed at the end"
    $'secret\r\nmore' ctrl+v secret "CRLF, then more"
    $'secret\rmore' ctrl+v secret "a lone CR, then more"
    $'\nsecret' ctrl+v '' "a line feed first"
    $'se\tcret\nmore' ctrl+v $'se\tcret' "a tab, then a line feed"
    $'secret\rmore' shift+Insert secret "a lone CR by Shift+Insert"
    $'secret\rmore' "shift+F10 p" secret "a lone CR by the context menu's Paste"
)
for ((i = 0; i < ${#paste_cases[@]}; i += 4)); do
    keys End shift+Home BackSpace
    expect_key "" "before pasting ${paste_cases[i + 3]}"
    clipboard_in "${paste_cases[i]}"
    # shellcheck disable=SC2086 # one or more keys
    keys ${paste_cases[i + 1]}
    expect_key "${paste_cases[i + 2]}" "pasting ${paste_cases[i + 3]}"
done

step "a key pasted after a line feed is empty: the key error box"
keys End shift+Home BackSpace
clipboard_in $'\nsecret'
keys ctrl+v Tab Tab space  # to Encrypt
expect_box "Encrypt with a pasted empty key" \
    "text=Blowfish: Key must be between 1 and 56 bytes.\\n\\nThe key has 0 bytes in code page 874 (Thai). The text was not changed."
close_box Return

step "after Encrypt by a click, Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z act on the text"
readonly first_line=${plaintext%%$'\n'*} first_cipher=${ciphertext%%$'\n'*}
keys shift+Tab shift+Tab  # the key box
clipboard_in "$key"
keys ctrl+v
expect_key "$key" "the fixture's key pasted"
keys Tab
clipboard_in "$first_line"
keys ctrl+a ctrl+v
expect_text "$first_line" "the fixture's first line pasted"
click 104  # Encrypt; the focus stays on the button
expect_text "$first_cipher" "after Encrypt by a click"
keys ctrl+z
expect_text "$first_line" "after Ctrl+Z on the button"
keys ctrl+z  # nothing more to undo
settle
expect_text "$first_line" "after a second Ctrl+Z"
keys ctrl+y
expect_text "$first_cipher" "after Ctrl+Y"
keys ctrl+y  # nothing to redo
settle
expect_text "$first_cipher" "after a second Ctrl+Y"
keys ctrl+z
expect_text "$first_line" "after Ctrl+Z once more"
keys ctrl+shift+z
expect_text "$first_cipher" "after Ctrl+Shift+Z"

step "after Encrypt by Space on its button, Ctrl+Z takes it back"
keys shift+Tab  # the text area
clipboard_in "$first_line"
keys ctrl+a ctrl+v Tab space
expect_text "$first_cipher" "after Encrypt by Space"
keys ctrl+z
expect_text "$first_line" "after Ctrl+Z on the button pressed by Space"
keys ctrl+y
expect_text "$first_cipher" "after Ctrl+Y on the button pressed by Space"

step "Enter on a focused button presses it: Decrypt, then Encrypt"
keys Tab Return  # to Decrypt
command_done
expect_text "$first_line" "after Enter on Decrypt"
keys shift+Tab Return  # back to Encrypt
command_done
expect_text "$first_cipher" "after Enter on Encrypt"

step "mnemonics: Alt+K leads to the key box, where no key with Alt or Ctrl adds a character; Alt+D and Alt+E press their buttons"
keys alt+k End
keys alt+x ctrl+e ctrl+d ctrl+k ctrl+i ctrl+1 ctrl+shift+e
command_done
expect_key "$key" "after keys with Alt and Ctrl in the key box"
expect_text "$first_cipher" "after keys with Alt and Ctrl in the key box"
keys alt+d
command_done
expect_text "$first_line" "after Alt+D"
keys alt+e
command_done
expect_text "$first_cipher" "after Alt+E"

step "with the focus in the key box, Ctrl+Z and Ctrl+Y act on the key"
keys alt+k End shift+Home  # the key box, its text selected
xdotool type --delay 30 "other"
expect_key "other" "the key typed over"
keys ctrl+z
expect_key "$key" "after Ctrl+Z in the key box"
expect_text "$first_cipher" "the text after Ctrl+Z in the key box"
keys ctrl+y
expect_key "other" "after Ctrl+Y in the key box"
expect_text "$first_cipher" "the text after Ctrl+Y in the key box"

step "control, C1 and private-use characters: Encrypt, then Decrypt with no question"
readonly odd_text=$'form feed \f, escape \e, delete \x7f\nprivate use \uf8c1\uf8c8, C1 \u0081\u009f, a tab\tend'
keys Tab  # the text area
clipboard_in "$odd_text"
keys ctrl+a ctrl+v
expect_text "$(one_line "$odd_text")" "the odd characters pasted"
keys Tab space  # Encrypt
# shellcheck disable=SC2016 # eval expands it at each try
poll 10 eval '! control_is 103 "$(one_line "$odd_text")"' || fail "Encrypt did not change the odd characters"
keys Tab space  # Decrypt
expect_text "$(one_line "$odd_text")" "after Decrypt of the odd characters"
window_count_is 1 || fail "Decrypt of the odd characters asked: $(box_lines)"

step "a ciphertext with a blank at its end: the box names the line and the character"
keys shift+Tab shift+Tab  # the text area
clipboard_in "$ciphertext "
keys ctrl+a ctrl+v
expect_text "$(one_line "$ciphertext ")" "the ciphertext with a blank pasted"
keys Tab Tab space  # Decrypt
last_line=${ciphertext##*$'\n'}
lines=$(printf '%s\n' "$ciphertext" | wc -l)
expect_box "Decrypt a ciphertext with a trailing blank" \
    "text=Blowfish: Error converting from Base64 - invalid character.\\n\\nLine $lines, character $((${#last_line} + 1)) (a blank), is not a ciphertext character. The text was not changed."
close_box Return
expect_text "$(one_line "$ciphertext ")" "after the ciphertext error"

close_program

# ---- a third run: a long text, its progress window and Cancel ----------------
# Converting a few megabytes takes this program about a tenth of a second, too
# short for the progress window, which shows after half a second, and far too
# short to click its Cancel. So the program is slowed down from outside: it
# is stopped and let go again in turns, running about one part in fifty, and
# held (stopped) once the progress window shows, while the test looks at it
# and clicks Cancel; the click waits in the X server's queue until the
# program goes on. Nothing in the program knows of this.
throttle_pid=
throttle() {
    while kill -STOP "$app_pid" 2>/dev/null; do
        sleep 0.1
        kill -CONT "$app_pid" 2>/dev/null || break
        sleep 0.002
    done
}
slow_down() {
    throttle &
    throttle_pid=$!
}
hold() {
    kill "$throttle_pid" 2>/dev/null || true
    wait "$throttle_pid" 2>/dev/null || true
    throttle_pid=
    kill -STOP "$app_pid"
}
let_go() { kill -CONT "$app_pid"; }
# The text area's text, by a click into it and Ctrl+A, Ctrl+C: whatever has
# the focus, and whether or not a command still runs. The clipboard is
# emptied first, so that a copy that did not happen is not taken for one.
readonly not_copied="(not copied)"
memo_copy() {
    command_done  # the click and keys of the copy would be dropped during a command
    # Not on this function's output: xclip stays until the selection is taken.
    clipboard_in "$not_copied" >/dev/null
    click 103
    keys ctrl+a ctrl+c
    # Copying a long text takes the program a moment.
    local tries=50
    while [ "$(clipboard_out | head -c ${#not_copied})" = "$not_copied" ] && ((--tries > 0)); do sleep 0.2; done
    clipboard_out
}
memo_sum() { memo_copy | sha256sum | cut -d' ' -f1; }
memo_sum_is() { [ "$(memo_sum)" = "$1" ]; }
# Runs a command that takes a while until it succeeds, at most $1 times.
retry() {
    local tries=$1
    shift
    until "$@"; do
        ((--tries > 0)) || return 1
        sleep 1
    done
}
# Beside a long text: the edit boxes' texts left out.
quick_probe() { timeout 60 wine "$probe_exe" "$caption" --quick | tr -d '\r'; }
dialog_lines() { quick_probe | awk '/^window class=#32770/ {box = 1} box'; }
key_masked_is() { quick_probe | grep -q "id=102 .* password=$1"; }
key_schedule() { timeout 60 wine "$probe_exe" --key-schedule "$key" "$app_pid" | tr -d '\r'; }

# The fixture's text, then lines of Latin and Thai up to some 3 MB (Thai
# without the marks above and below its letters, whose shaping Wine 8 can
# stumble over).
filler=$(printf 'Latin and \u0e44\u0e17\u0e22 %.0s' $(seq 60))
long_text=$(
    printf '%s' "$plaintext"
    for i in $(seq 3000); do printf '\nline %d %s' "$i" "$filler"; done
)
long_sum=$(printf '%s' "$long_text" | sha256sum | cut -d' ' -f1)

step "a third run: a long text pasted"
start_program
clipboard_in "$key"
keys ctrl+v Tab
clipboard_in "$long_text"
keys ctrl+v
# The paste done (Ctrl+H comes after it) before the clipboard changes.
keys ctrl+h
poll 60 key_masked_is 0 || fail "Ctrl+H did not show the key"
keys ctrl+h
poll 10 key_masked_is 1 || fail "Ctrl+H did not mask the key"
retry 10 memo_sum_is "$long_sum" || fail "the long text did not come back from the text area as pasted"

step "Encrypt: after half a second the progress window, with the key loaded"
slow_down
click 104  # Encrypt
poll 120 window_count_is 2 || fail "no progress window appeared"
hold
dialog_lines >"$work/progress"
for line in "window class=#32770" "control class=Static id=301 " $'text=Encrypting the text\u2026' \
    "control class=msctls_progress32 id=302 " "control class=Button id=2 " "text=Cancel"; do
    grep -qF -- "$line" "$work/progress" || fail "the progress window lacks \"$line\": $(cat "$work/progress")"
done
[ "$(key_schedule)" != "not loaded" ] || fail "the key is not loaded while the command runs: the memory search finds nothing"

step "Cancel: the text as it was, and no key loaded"
at=$(timeout 60 wine "$probe_exe" "$caption" 2 | tr -d '\r') || fail "no Cancel button to click"
# shellcheck disable=SC2086 # "x y"
xdotool mousemove --sync $at click 1
let_go
poll 30 window_count_is 1 || fail "the progress window did not close after Cancel"
retry 10 memo_sum_is "$long_sum" || fail "Cancel changed the text"
[ "$(key_schedule)" = "not loaded" ] || fail "a key is loaded after Cancel: $(key_schedule)"

step "Encrypt again, to the end: the ciphertext, which Decrypt takes back"
click 104  # Encrypt
long_cipher_is_right() {
    memo_copy >"$work/long_cipher"
    [ "$(head -n "$(printf '%s\n' "$ciphertext" | wc -l)" "$work/long_cipher")" = "$ciphertext" ] &&
        [ "$(wc -l <"$work/long_cipher")" = "$(printf '%s' "$long_text" | wc -l)" ] &&
        ! grep -q '[^-+0-9A-Za-z]' "$work/long_cipher"
}
# The fixture's lines come first: their ciphertext is the fixture's, the
# chain starting afresh; the rest is radix-64, line for line.
retry 10 long_cipher_is_right || fail "Encrypt of the long text did not give the fixture's ciphertext, line for line: $(head -c 300 "$work/long_cipher")"
[ "$(key_schedule)" = "not loaded" ] || fail "a key is loaded after Encrypt"
click 105  # Decrypt
retry 10 memo_sum_is "$long_sum" || fail "Decrypt did not give the long text back"

step "a slow replacement: its progress window, and a click on Decrypt meanwhile is dropped"
# Converting takes less than the delay here; the text area then takes
# seconds over the ciphertext, in one call that lets no message through.
click 104  # Encrypt
replacing_shown() { dialog_lines | grep -qF -- $'text=Replacing the text\u2026'; }
# Held while the test clicks Decrypt: the click waits in the X server. The
# progress window may close between the look and the stop: then it is
# taken as a replacement that ended in time.
if poll 60 replacing_shown && { kill -STOP "$app_pid" && replacing_shown || { let_go && false; }; }; then
    click 105  # Decrypt, queued while the program is busy
    let_go
    poll 60 window_count_is 1 || fail "the progress window did not close"
    retry 10 long_cipher_is_right || fail "the click during the replacement was acted on: $(head -c 300 "$work/long_cipher")"
else
    # Wine's text area took the ciphertext within the delay this time (it
    # does on a machine that is not busy): no progress window was due. The
    # window test (window_test.cpp) makes the replacement slow for certain.
    retry 10 long_cipher_is_right || fail "no progress window while the text was replaced, and no ciphertext"
    echo "-- the replacement took less than the delay here: no progress window to see"
fi
close_program

step "the window at 144 dpi: every size scaled by 1.5"
set_dpi 144
start_program
expect_form 144
close_program
set_dpi 96

echo "e2e: all steps passed"
