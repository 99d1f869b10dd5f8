#!/usr/bin/env bash
# varnel-cli.exe under Wine: the window's known answer through files and a
# pipe, then a table of cases: each exit status, -o naming the input, a
# failing line that leaves the output unchanged, CRLF kept, --raw. (The key
# prompt reads the console, which Wine without one cannot give: the key
# comes from --key-file here; the prompt is tested on Linux.)
#
#   bash tests/win32/cli_wine.sh VARNEL_CLI_EXE FIXTURE
set -euo pipefail
exe=$(realpath "$1")
fixture=$(realpath "$2")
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
printf '\xa1\xd2\n' >thai.raw
"${cli[@]}" encrypt --raw --key-file key thai.raw -o thai.cipher || problem "--raw encrypt failed"
[ "$(printf 'กา\n' | "${cli[@]}" encrypt --key-file key)" = "$(cat thai.cipher)" ] ||
    problem "--raw on the bytes of code page 874 differs from the same text in UTF-8"

printf 'kept\n' >out.txt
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
done <<'CASES'
2|encrypt --no-such-option|varnel-cli: 
2|encrypt --key=hunter2|cannot be given on the command line
2|encrypt --code-page 437|--code-page 437
3|encrypt --key-file missing-key|key file missing-key
4|encrypt --key-file key latin.txt -o out.txt|latin.txt: line 1: 
4|decrypt --key-file key blank.txt -o out.txt|line 1, character 3 (a blank)
5|decrypt --key-file other-key -o out.txt|line 1: does not decrypt
1|encrypt --key-file key missing.txt|missing.txt: cannot open
CASES
[ "$(cat out.txt)" = kept ] || problem "a failed command changed the output file"
ls ./*.varnel-* >/dev/null 2>&1 && problem "a temporary file was left behind"

# The code page: the system's by default, as the window's. This test runs in
# a Thai system locale (874); a Western one (1252) takes the Western known
# answer by default, and the Thai one takes it with --code-page 1252.
western=$(sed -n '/^\[1252\]/,/^$/p' "$(dirname "$fixture")/codepage_answers.txt")
sed -n 's/^key=//p' <<<"$western" >western-key
western_text=$(sed -n 's/^text=//p' <<<"$western")
western_cipher=$(sed -n 's/^cipher=//p' <<<"$western")
[ -n "$western_text" ] && [ -n "$western_cipher" ] || problem "no 1252 known answer in codepage_answers.txt"
for run in "en_US.UTF-8" "th_TH.UTF-8 --code-page 1252"; do
    read -r locale options <<<"$run"
    # shellcheck disable=SC2086 # options: zero or two words
    got=$(printf '%s\n' "$western_text" | LC_ALL=$locale "${cli[@]}" encrypt $options --key-file western-key) ||
        problem "encrypt in $run failed"
    [ "$got" = "$western_cipher" ] || problem "encrypt in $run gives '$got', not the 1252 known answer"
done
printf 'ok\nก\n' | LC_ALL=en_US.UTF-8 "${cli[@]}" encrypt --key-file western-key >/dev/null 2>stderr &&
    problem "Thai text encrypted in code page 1252"
grep -qF "line 2: The text contains a character that code page 1252 (Western) cannot represent (“ก”, U+0E01)" stderr ||
    problem "Thai text in code page 1252: '$(cat stderr)'"

((failures == 0)) || { echo "cli_wine: $failures failure(s)" >&2; exit 1; }
echo "cli_wine: all cases passed"
