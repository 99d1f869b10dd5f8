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

((failures == 0)) || { echo "cli_wine: $failures failure(s)" >&2; exit 1; }
echo "cli_wine: all cases passed"
