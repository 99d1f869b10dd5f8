#!/usr/bin/env bash
# varnel-cli.exe under Wine: the window's known answer through files and a
# pipe, then a table of cases: each exit status, -o naming the input, a
# failing line that leaves the output unchanged, CRLF kept, --raw, system
# errors in Windows' words; -o keeping a file's access and attributes,
# refusing a read-only one, writing device names as devices; the help;
# byte order marks; text on the console; the program ended mid-run by
# Ctrl+C, SIGTERM, SIGKILL or TerminateProcess leaves no temporary file of
# plaintext. (The key comes from --key-file, a file or standard input's
# first line, here; the prompt is tested on Linux.)
#
#   bash tests/win32/cli_wine.sh VARNEL_CLI_EXE FIXTURE CONSOLE_INPUT_EXE WINDOW_PROBE_EXE
set -euo pipefail
exe=$(realpath "$1")
fixture=$(realpath "$2")
console_input=$(realpath "$3")
probe_exe=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
cli=(timeout 120 wine "$exe")

bash "$here/../cli/known_answer.sh" "timeout 120 wine $exe" "$fixture"

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-cli-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
problem() {
    echo "cli_wine: FAILED: $*" >&2
    failures=$((failures + 1))
}

printf 'Plum key 42\r\n' >key
printf 'another key\n' >other-key
printf 'one\r\ntwo\r\n\r\nthree' >crlf.txt
"${cli[@]}" encrypt --key-file key crlf.txt -o crlf.cipher || problem "encrypt of a CRLF file failed"
[ "$(tr -cd '\r' <crlf.cipher | wc -c)" = 3 ] || problem "the CRLF file's ciphertext lost its CRs"
"${cli[@]}" decrypt --key-file key crlf.cipher -o crlf.cipher || problem "decrypt in place failed"
cmp -s crlf.cipher crlf.txt || problem "decrypt in place does not give the CRLF file back"

printf 'x\n' | "${cli[@]}" encrypt --key-file key >x.cipher
# --key-file -: the key's line first on standard input, the text after it,
# as a script gives it without a key file on disk.
[ "$( { cat key; printf 'x\n'; } | "${cli[@]}" encrypt --key-file -)" = "$(cat x.cipher)" ] ||
    problem "--key-file - does not take the key from standard input's first line"
[ "$( { cat key; cat x.cipher; } | "${cli[@]}" decrypt --key-file -)" = x ] ||
    problem "--key-file - does not decrypt the text after the key"
printf '\xa1\xd2\n' >thai.raw
"${cli[@]}" encrypt --raw --key-file key thai.raw -o thai.cipher || problem "--raw encrypt failed"
[ "$(printf 'กา\n' | "${cli[@]}" encrypt --key-file key)" = "$(cat thai.cipher)" ] ||
    problem "--raw on the bytes of code page 874 differs from the same text in UTF-8"

# While it waits for its text, another process of the same user reads its
# access list back: it may ask after the program (0x1000), wait for it and
# end it, but not read or write its memory (0x10, 0x20, 0x08), start a
# thread in it (0x02) or take its handles (0x40).
mkfifo waiting
"${cli[@]}" encrypt --key-file key <waiting >/dev/null 2>&1 &
cli_pid=$!
exec 7>waiting
access=none
for _ in $(seq 50); do
    access=$(timeout 60 wine "$probe_exe" --access varnel-cli.exe | tr -d '\r')
    # Past Wine's start-up: the process has an access list of its own.
    [[ $access =~ user=0x0010 ]] && break
    sleep 0.2
done
exec 7>&-
wait "$cli_pid" || true
rights=$(sed -n 's/^access protected=[01] user=0x\([0-9a-f]*\)$/\1/p' <<<"$access")
if [ -z "$rights" ]; then
    problem "varnel-cli.exe's access list cannot be read back: $access"
elif (((16#$rights & 0x7a) != 0 || (16#$rights & 0x1000) == 0)); then
    problem "varnel-cli.exe lets other processes of the user at its memory or handles: $access"
fi

printf 'kept\n' >out.txt
mkdir folder
printf 'é\n' >latin.txt
printf 'ab cd\n' >blank.txt
# status | arguments | what standard error must say
while IFS='|' read -r status arguments message; do
    read -r -a words <<<"$arguments"
    actual=0
    "${cli[@]}" "${words[@]}" <x.cipher >stdout 2>stderr || actual=$?
    [ "$actual" = "$status" ] || problem "varnel-cli $arguments: exit status $actual, not $status: $(cat stderr)"
    grep -qF -- "$message" stderr || problem "varnel-cli $arguments: '$(cat stderr)' does not say '$message'"
    [ ! -s stdout ] || problem "varnel-cli $arguments wrote to standard output"
    ! grep -q hunter2 stderr || problem "varnel-cli $arguments repeated what may be the key: $(cat stderr)"
    # Windows' own words for a system error (Wine's wording here), not the
    # C library's; a file that could not be written is no word about its
    # temporary file.
    ! grep -qE "No such file|temporary" stderr || problem "varnel-cli $arguments: $(cat stderr)"
done <<'CASES'
2|encrypt --no-such-option|varnel-cli: 
2|encrypt --key=hunter2|cannot be given on the command line
2|encrypt --passwd=hunter2|unknown option --passwd
2|encrypt --key-fd 0|on Windows give the key with --key-file PATH, or type it on the console
2|decrypt --key-fd=3|on Windows give the key with --key-file PATH
2|encrpyt|unknown command "encrpyt"
1|encrypt folder|folder: is a folder, not a file
1|decrypt -o folder|folder: is a folder, not a file
2|encrypt --code-page 437|--code-page 437
3|encrypt --key-file missing-key|key file missing-key: cannot open: File not found
4|encrypt --key-file key latin.txt -o out.txt|latin.txt: line 1, character 1: 
4|decrypt --key-file key blank.txt -o out.txt|line 1, character 3 (a blank)
5|decrypt --key-file other-key -o out.txt|line 1: does not decrypt
1|encrypt --key-file key missing.txt|missing.txt: cannot open: File not found
1|encrypt --key-file key -o no-such-folder\out.txt|no-such-folder\out.txt: the folder does not exist
CASES
[ "$(cat out.txt)" = kept ] || problem "a failed command changed the output file"
# A folder as the output: refused (today when the temporary file would take
# its place), nothing left beside it.
mkdir folder.out
"${cli[@]}" encrypt --key-file key -o folder.out <crlf.txt 2>stderr && problem "-o naming a folder succeeded"
ls ./*.varnel-* >/dev/null 2>&1 && problem "a temporary file was left behind: $(ls ./*.varnel-*)"
rmdir folder.out

# -o replaces a file as the window's Save as does (replacefile.h): an
# existing file keeps its access list and its attributes (hidden); a
# read-only one is refused, as it was. Nothing is left beside them. Wine
# keeps a file's access list as its Unix mode, and makes the user's entry
# of a list the owner's and the group's bits (with x): whether "others"
# may read is what the list gives everyone, and stays.
printf 'kept\n' >readonly.txt && chmod 444 readonly.txt
"${cli[@]}" encrypt --key-file key -o readonly.txt <crlf.txt 2>stderr && problem "-o replaced a read-only file"
grep -qF "readonly.txt: the file is read-only" stderr || problem "-o onto a read-only file: '$(cat stderr)'"
[ "$(cat readonly.txt) $(stat -c %a readonly.txt)" = "kept 444" ] ||
    problem "-o onto a read-only file changed it: $(stat -c %a readonly.txt) $(cat readonly.txt)"
for mode in 600 640 644; do
    printf 'old\n' >"mode$mode.txt" && chmod "$mode" "mode$mode.txt"
    "${cli[@]}" decrypt --key-file key -o "mode$mode.txt" <x.cipher || problem "-o onto a $mode file failed"
    others=$(stat -c %a "mode$mode.txt" | cut -c3)
    (((others & 4) == (${mode:2} & 4))) ||
        problem "-o onto a $mode file made it $(stat -c %a "mode$mode.txt")"
    [ "$(cat "mode$mode.txt")" = x ] || problem "-o onto a $mode file did not write the text"
done
# A new file of decrypted text is for the user alone (others may not read
# it); a new file of ciphertext takes its folder's access (others may).
"${cli[@]}" decrypt --key-file key x.cipher -o new.txt || problem "decrypt to a new file failed"
"${cli[@]}" encrypt --key-file key crlf.txt -o new.cipher || problem "encrypt to a new file failed"
for made in new.txt:0 new.cipher:4; do
    others=$(stat -c %a "${made%:*}" | cut -c3)
    (((others & 4) == ${made#*:})) || problem "a new ${made%:*} has the mode $(stat -c %a "${made%:*}")"
done
printf 'old\n' >hidden.txt && timeout 60 wine cmd /c attrib +h hidden.txt
"${cli[@]}" encrypt --key-file key -o hidden.txt <crlf.txt || problem "-o onto a hidden file failed"
timeout 60 wine cmd /c attrib hidden.txt | grep -q '^A *H ' || problem "-o onto a hidden file: $(timeout 60 wine cmd /c attrib hidden.txt)"
ls ./*.varnel-* >/dev/null 2>&1 && problem "a temporary file was left behind: $(ls ./*.varnel-*)"

# Windows' device names in any spelling, folder or case are written as
# devices: nothing is made in the folder, nothing goes to standard output.
find . | sort >before
# shellcheck disable=SC1003 # backslashes of Windows paths
for device in NUL nul Nul.txt 'nul .cipher' 'folder\NUL' 'C:\windows\nul.txt' '\\.\NUL' '//./nul'; do
    "${cli[@]}" encrypt --key-file key -o "$device" <crlf.txt >stdout 2>stderr || problem "-o '$device': $(cat stderr)"
    [ ! -s stdout ] || problem "-o '$device' wrote to standard output"
    find . | sort | cmp -s before - || problem "-o '$device' changed the folder: $(find . | sort | diff before -)"
done
rm before

# Ended mid-run: by Ctrl+C (SIGINT, which Wine hands to the program as the
# console's CTRL_C_EVENT), by SIGTERM and SIGKILL (ended from outside, as
# TerminateProcess ends it). Nothing is left beside the output, which is
# unchanged. The text comes through a FIFO held open after all of it, so
# the program is caught waiting for more with megabytes of plaintext
# written. (bash starts a background job with SIGINT ignored: env gives it
# back.)
awk 'BEGIN { for (i = 0; i < 60000; i++) print "Line", i, "of plaintext that must not stay on the disk" }' >many.txt
"${cli[@]}" encrypt --key-file key many.txt -o many.cipher || problem "encrypt of many.txt failed"
# signal | exit status under Wine (Ctrl+C: STATUS_CONTROL_C_EXIT, 0xC000013A, whose low byte Wine gives)
while IFS='|' read -r signal status; do
    rm -f feed out.txt.varnel-* && mkfifo feed
    env --default-signal=INT timeout 120 wine "$exe" decrypt --key-file key -o out.txt <feed 2>/dev/null &
    pid=$!
    exec 3>feed
    cat many.cipher >&3
    for _ in $(seq 600); do
        [ -n "$(find . -maxdepth 1 -name 'out.txt.varnel-*' -size +1M)" ] && break
        sleep 0.05
    done
    [ -n "$(find . -maxdepth 1 -name 'out.txt.varnel-*' -size +1M)" ] ||
        problem "SIG$signal: no temporary file with plaintext was written before the signal"
    pkill -"$signal" -P "$pid" || problem "SIG$signal: the program had ended already" # the program, not timeout
    actual=0
    { wait "$pid" || actual=$?; } 2>/dev/null # bash's "Killed"
    exec 3>&-
    [ "$actual" = "$status" ] || problem "SIG$signal: exit status $actual, not $status"
    left=$(printf '%s ' *)
    echo "after SIG$signal mid-run, the folder holds: $left"
    grep -q 'out.txt.varnel-' <<<"$left" && problem "SIG$signal mid-run left a temporary file: $(ls -l out.txt.varnel-*)"
    [ "$(cat out.txt)" = kept ] || problem "SIG$signal mid-run changed the output file"
done <<'CASES'
INT|58
TERM|143
KILL|137
CASES

# TerminateProcess itself (window_probe --terminate: Wine's taskkill /f
# needs to read a process's memory to find it by name, which the program's
# access list refuses), and SIGKILL, while the text waits
# in the file beside -o, marked for deletion, or in the spill file of a
# standard output past the 4 MiB that memory holds, delete-on-close in
# Windows' temporary folder: the system removes either.
temp=$(winepath -u "$(timeout 60 wine cmd /c echo %TEMP% | tr -d '\r')")
cat many.txt many.txt many.txt >more.txt
"${cli[@]}" encrypt --key-file key more.txt -o more.cipher || problem "encrypt of more.txt failed"
# how the program ends | -o | the file that holds the text meanwhile
while IFS='|' read -r how output pattern; do
    where=.
    [ "$output" = - ] && where=$temp
    rm -f feed && mkfifo feed
    timeout 120 wine "$exe" decrypt --key-file key -o "$output" <feed >/dev/null 2>&1 &
    pid=$!
    exec 3>feed
    cat more.cipher >&3
    for _ in $(seq 600); do
        [ -n "$(find "$where" -maxdepth 1 -name "$pattern" -size +1M)" ] && break
        sleep 0.05
    done
    [ -n "$(find "$where" -maxdepth 1 -name "$pattern" -size +1M)" ] ||
        problem "$how, -o $output: no file of plaintext was written before"
    if [ "$how" = TerminateProcess ]; then
        [ "$(timeout 60 wine "$probe_exe" --terminate varnel-cli.exe | tr -d '\r')" = "terminated 1" ] ||
            problem "TerminateProcess failed"
    else
        pkill -KILL -P "$pid" || problem "$how, -o $output: the program had ended already"
    fi
    { wait "$pid" || true; } 2>/dev/null
    exec 3>&-
    left=$(find "$where" -maxdepth 1 -name "$pattern")
    [ -z "$left" ] || problem "$how mid-run, -o $output, left $left"
done <<'CASES'
TerminateProcess|out.txt|out.txt.varnel-*
TerminateProcess|-|varnel-*.tmp
SIGKILL|-|varnel-*.tmp
CASES
[ "$(cat out.txt)" = kept ] || problem "the program ended mid-run changed the output file"

# A long standard output: past the 4 MiB that memory holds, the rest waits
# in a delete-on-close file in the temporary folder, and comes out whole.
for _ in $(seq 14); do printf 'ราคา 120 บาท – a line of Thai and Latin words\n'; done >line.txt
for _ in $(seq 6); do cat line.txt line.txt line.txt line.txt; done >lines.txt
for _ in $(seq 500); do cat lines.txt; done >block.txt
cat block.txt block.txt block.txt >long.txt
"${cli[@]}" encrypt --key-file key long.txt -o long.cipher || problem "encrypt of a long text to a file failed"
"${cli[@]}" encrypt --key-file key long.txt >long.stdout || problem "encrypt of a long text to standard output failed"
cmp -s long.stdout long.cipher || problem "a long encrypted standard output differs from the file"
"${cli[@]}" decrypt --key-file key long.cipher >long.back || problem "decrypt of a long text to standard output failed"
cmp -s long.back long.txt || problem "a long decrypted standard output differs from the text"
# Standard output that cannot take it, from memory and from the spill file:
# said in Windows' words (Wine's "Disk full"), not the C library's.
for text in crlf.txt long.txt; do
    "${cli[@]}" encrypt --key-file key "$text" >/dev/full 2>stderr && problem "encrypt of $text to /dev/full succeeded"
    grep -qF "(standard output): cannot write: Disk full" stderr || problem "encrypt of $text to /dev/full: $(cat stderr)"
done

# The code page: the system's by default, as the window's. This test runs in
# a Thai system locale (874); a Western one (1252) takes the Western known
# answer by default, and the Thai one takes it with --code-page 1252.
western=$(sed -n '/^\[1252\]/,/^$/p' "$(dirname "$fixture")/codepage_answers.txt")
sed -n 's/^key=//p' <<<"$western" >western-key
western_text=$(sed -n 's/^text=//p' <<<"$western")
western_cipher=$(sed -n 's/^cipher=//p' <<<"$western")
{ [ -n "$western_text" ] && [ -n "$western_cipher" ]; } || problem "no 1252 known answer in codepage_answers.txt"
for run in "en_US.UTF-8" "th_TH.UTF-8 --code-page 1252"; do
    read -r locale options <<<"$run"
    # shellcheck disable=SC2086 # options: zero or two words
    got=$(printf '%s\n' "$western_text" | LC_ALL=$locale "${cli[@]}" encrypt $options --key-file western-key) ||
        problem "encrypt in $run failed"
    [ "$got" = "$western_cipher" ] || problem "encrypt in $run gives '$got', not the 1252 known answer"
done
printf 'ok\nก\n' | LC_ALL=en_US.UTF-8 "${cli[@]}" encrypt --key-file western-key >/dev/null 2>stderr &&
    problem "Thai text encrypted in code page 1252"
# shellcheck disable=SC1111 # the curly quotes are the program's own text
grep -qF "line 2, character 1: The text contains a character that code page 1252 (Western) cannot represent (“ก”, U+0E01)" stderr ||
    problem "Thai text in code page 1252: '$(cat stderr)'"

# The help names what the Windows program has: the console, no ps, /proc,
# terminal or --key-fd; its double-byte code pages.
for arguments in --help "encrypt --help" "decrypt --help"; do
    # shellcheck disable=SC2086 # one or two words
    help=$("${cli[@]}" $arguments) || problem "varnel-cli $arguments failed"
    for word in '\bps\b' /proc terminal --key-fd TEXT; do
        ! grep -qP -- "$word" <<<"$help" || problem "varnel-cli $arguments speaks of $word"
    done
    [[ $arguments == --help ]] && { grep -qF console <<<"$help" || problem "varnel-cli --help names no console"; }
    # The descriptions are wrapped to 80 columns: the list may span two lines.
    [[ $arguments == --help ]] || tr -s ' \n' ' ' <<<"$help" | grep -qF "932, 936, 949, 950" ||
        problem "varnel-cli $arguments does not list the double-byte code pages"
done

# A byte order mark that starts a UTF-8 text or key file (Notepad's "UTF-8
# with BOM") is the file's signature: dropped. U+FEFF anywhere else is a
# character: refused by 874, kept by UTF-8, at the start of a 1 MiB piece too.
printf 'one\r\ntwo\r\n' >plain.txt
printf '\xef\xbb\xbfone\r\ntwo\r\n' >bom.txt
printf '\xef\xbb\xbfPlum key 42\r\n' >bom-key
"${cli[@]}" encrypt --key-file key plain.txt -o plain.cipher
for arguments in "--key-file key bom.txt" "--key-file bom-key plain.txt" "--key-file bom-key bom.txt"; do
    read -r -a words <<<"$arguments"
    "${cli[@]}" encrypt "${words[@]}" -o bom.cipher 2>stderr || problem "encrypt $arguments: $(cat stderr)"
    cmp -s bom.cipher plain.cipher || problem "encrypt $arguments differs from the text without byte order marks"
done
printf 'ok\r\nin\xef\xbb\xbfside\r\n' >feff.txt
"${cli[@]}" encrypt --key-file key feff.txt >/dev/null 2>stderr && problem "U+FEFF encrypted in code page 874"
grep -qF "feff.txt: line 2, character 3: The text contains a character that code page 874 (Thai) cannot represent (U+FEFF)" stderr ||
    problem "U+FEFF in code page 874: '$(cat stderr)'"
{
    for ((i = 0; i < 10485; i++)); do printf '%099d\n' 0; done
    printf '%075d\n' 0
    printf '\xef\xbb\xbfstarts the second piece\r\nin\xef\xbb\xbfside\n\xef\xbb\xbf'
} >boundary.txt
{ [ "$(head -c 1048576 boundary.txt | tail -c 1)" = "" ] && [ "$(tail -c +1048577 boundary.txt | head -c 3)" = $'\xef\xbb\xbf' ]; } ||
    problem "boundary.txt does not start its second MiB with U+FEFF"
{ "${cli[@]}" encrypt --code-page utf-8 --key-file key boundary.txt -o boundary.cipher 2>stderr &&
    "${cli[@]}" decrypt --code-page utf-8 --key-file key boundary.cipher -o boundary.back 2>>stderr; } ||
    problem "U+FEFF through code page UTF-8: $(cat stderr)"
cmp -s boundary.txt boundary.back || problem "U+FEFF through code page UTF-8 did not come back byte for byte"

# The console: on a pseudo-terminal (script(1)) Wine gives the program a
# console, whose code page is the locale's OEM one (874 here). Text goes
# there and comes from there as UTF-16, whatever that code page lacks; a
# pipe or file keeps the UTF-8 bytes (the known answer above). Wine's console
# draws its screen with escape sequences and cursor moves for blanks: taken
# out before the text is compared.
on_console() {
    timeout 120 script -qec "$1" /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d ' \r'
}
printf 'สวัสดี café\n' >console.txt
"${cli[@]}" encrypt --code-page utf-8 --key-file key console.txt -o console.cipher
shown=$(on_console "wine $exe decrypt --code-page utf-8 --key-file key console.cipher") ||
    problem "decrypt to the console failed: $shown"
grep -qF "สวัสดีcafé" <<<"$shown" || problem "decrypt to the console shows '$shown'"
shown=$(on_console "wine $exe decrypt --key-file key café-missing.txt") && problem "a missing file was read"
grep -qF "varnel-cli:café-missing.txt:cannotopen" <<<"$shown" || problem "an error on the console shows '$shown'"
printf 'written to the console device\n' >device.txt
"${cli[@]}" encrypt --key-file key device.txt -o device.cipher
for device in CON con.txt; do
    shown=$(on_console "wine $exe decrypt --key-file key device.cipher -o $device") || problem "-o $device: $shown"
    grep -qF "writtentotheconsoledevice" <<<"$shown" || problem "-o $device shows '$shown'"
    [ ! -e "$device" ] || problem "-o $device made a file"
done
# Typed on the console: two lines, then Ctrl+Z and Enter to end.
printf 'สวัสดี\r\ncafé\r\n' | "${cli[@]}" encrypt --code-page utf-8 --key-file key >typed.expected
shown=$(on_console "wine cmd /c \"Z:$console_input สวัสดี café & Z:$exe encrypt --code-page utf-8 --key-file key -o typed.cipher\"") ||
    problem "encrypt of text typed on the console failed: $shown"
cmp -s typed.cipher typed.expected || problem "text typed on the console does not give the ciphertext of its UTF-8"

# The key typed on the console, without echo, twice for encrypt; a key too
# long for one read of the console is read whole, and refused for its length.
printf 'Plumkey42\n' >typed-key
"${cli[@]}" encrypt --code-page utf-8 --key-file typed-key console.txt -o prompt.expected
shown=$(on_console "wine cmd /c \"Z:$console_input Plumkey42 Plumkey42 & Z:$exe encrypt --code-page utf-8 console.txt -o prompt.cipher\"") ||
    problem "encrypt with the key typed on the console failed: $shown"
if ! grep -qF "Key:" <<<"$shown" || grep -qF Plumkey42 <<<"$shown"; then problem "the key prompt shows '$shown'"; fi
cmp -s prompt.cipher prompt.expected || problem "the key typed on the console gives another ciphertext"
long=$(printf 'k%.0s' {1..300})
shown=$(on_console "wine cmd /c \"Z:$console_input $long $long & Z:$exe encrypt --code-page utf-8 console.txt -o long.cipher\"") &&
    problem "a key of 300 characters was taken"
grep -qF "Keymustbebetween1and56bytes" <<<"$shown" || problem "a key of 300 characters: '$shown'"

((failures == 0)) || { echo "cli_wine: $failures failure(s)" >&2; exit 1; }
echo "cli_wine: all cases passed"
