#!/usr/bin/env bash
# End-to-end run of the Windows program under Wine in a Western system
# locale (en_US: code page 1252), driven as e2e.sh drives it in a Thai one:
#   - the window follows the system's code page: "café" gives the Western
#     known answer, and decrypts back;
#   - Thai text is an error that names code page 1252, the character and
#     its line, and the text stays;
#   - Thai (874) chosen from the text area's context menu: the window's
#     Thai known answer (the same ciphertext as the Linux program's); then
#     System (1252) from the window's system menu: the Western one again;
#   - started with --code-page 874, the same without the menu.
#
# Usage: e2e_western.sh VARNEL_EXE WINDOW_PROBE_EXE WINDOW_FIXTURE CODEPAGE_ANSWERS
# Run it with LC_ALL=en_US.UTF-8 (locales.sh makes the locale).
set -euo pipefail

# shellcheck disable=SC2034 # exe and probe_exe: e2e_common.sh uses them
exe=$1 probe_exe=$2 fixture=$3 answers=$4
: "${WINEPREFIX:?set WINEPREFIX (see prepare_prefix.sh)}"
# shellcheck source=e2e_common.sh
source "$(dirname "$0")/e2e_common.sh"

# A field of a code page's known answer.
answer() {
    awk -v section="[$1]" -v field="$2=" '
        $0 == section { inside = 1; next }
        /^\[/ { inside = 0 }
        inside && index($0, field) == 1 { print substr($0, length(field) + 1) }' "$answers"
}
western_key=$(answer 1252 key) western_text=$(answer 1252 text) western_cipher=$(answer 1252 cipher)
thai_key=$(sed -n 's/^key=//p' "$fixture")
thai_text=$(sed -n 's/^text=//p' "$fixture")
thai_cipher=$(sed -n 's/^cipher=//p' "$fixture")
{ [ -n "$western_cipher" ] && [ -n "$thai_cipher" ]; } || fail "no known answers in $answers and $fixture"

# From the key box: the key and the text pasted, Encrypt pressed, the focus
# back in the text area.
encrypt() {
    clipboard_in "$1"
    keys ctrl+a ctrl+v Tab
    clipboard_in "$2"
    keys ctrl+a ctrl+v Tab space
    command_done
    keys shift+Tab
}

set_dpi 96
step "a Western system: the window follows its code page, 1252"
start_program
encrypt "$western_key" "$western_text"
expect_memo "$western_cipher" "after Encrypt of \"$western_text\" in code page 1252"
keys Tab Tab space  # Decrypt
command_done
keys shift+Tab shift+Tab
expect_memo "$western_text" "after Decrypt in code page 1252"

step "Thai text: the error names code page 1252, the character and its line"
clipboard_in $'caf\u00e9\n\u0e20\u0e32\u0e29\u0e32'
keys ctrl+a ctrl+v Tab space
# shellcheck disable=SC1111 # the curly quotes are the program's own text
expect_box "Encrypt of Thai text in code page 1252" \
    "text=The text contains a character that code page 1252 (Western) cannot represent (“ภ”, U+0E20).\\n\\nLine 2 could not be converted. The text was not changed."
close_box Return
keys shift+Tab
expect_memo $'caf\u00e9\n\u0e20\u0e32\u0e29\u0e32' "after the code page error"

step "Thai (874) from the text area's context menu: the Thai known answer"
# The context menu from the keyboard; "g" opens its "Code page" submenu on
# its first item, the system's; the next one is Thai (874).
keys shift+F10
sleep 0.5
keys g
sleep 0.5
keys Down Return
keys shift+Tab  # the key box
encrypt "$thai_key" "$thai_text"
expect_memo "$thai_cipher" "after Encrypt in code page 874 chosen from the menu"

step "System (1252) from the window's system menu: the Western known answer again"
# Alt+Space opens the system menu; Up wraps to its last item, "Code page",
# Right opens that on its first item, the system's.
keys alt+space
sleep 0.5
keys Up Right
sleep 0.5
keys Return
keys shift+Tab  # the key box
encrypt "$western_key" "$western_text"
expect_memo "$western_cipher" "after Encrypt in the system's code page chosen from the system menu"
close_program

step "started with --code-page 874: the Thai known answer without the menu"
start_program --code-page 874
encrypt "$thai_key" "$thai_text"
expect_memo "$thai_cipher" "after Encrypt in code page 874 from the command line"
close_program
step "start-up argument errors: a box captioned Varnel that says what is wrong"
# arguments | what the box says
argument_cases=(
    --code-page "text=The option --code-page needs a value: system, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, utf-8 or 932, 936, 949, 950."
    --verbose 'text=Unknown argument "--verbose": the program takes only --code-page CP.'
)
for ((i = 0; i < ${#argument_cases[@]}; i += 2)); do
    poll 10 window_count_is 0 || fail "a window of an earlier run is still open"
    wine "$exe" "${argument_cases[i]}" >"$work/program.log" 2>&1 &
    app_pid=$!
    poll 30 window_count_is 1 || fail "${argument_cases[i]}: no box captioned $caption"
    poll 5 box_says "${argument_cases[i + 1]}" || fail "${argument_cases[i]}: the box does not say \"${argument_cases[i + 1]}\": $(box_lines)"
    xdotool windowfocus --sync "$(windows)"
    keys Return
    poll 10 window_count_is 0 || fail "${argument_cases[i]}: the box did not close"
    status=0
    wait "$app_pid" || status=$?
    [ "$status" = 1 ] || fail "${argument_cases[i]}: the program ended with $status, not 1"
done

echo "e2e_western: passed"
