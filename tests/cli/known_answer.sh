#!/usr/bin/env bash
# The window's known-answer fixture through varnel-cli: its text encrypted
# with its key gives its ciphertext lines byte for byte, and decrypted gives
# the text back; once through files, once through a pipe.
#
#   bash tests/cli/known_answer.sh PROGRAM FIXTURE
#
# PROGRAM may be a command with its arguments' start, such as
# "timeout 60 wine varnel-cli.exe" (word-split), for the Windows build.
set -euo pipefail
program=$1
fixture=$2
read -r -a run <<<"$program"
# Paths of the program and the fixture stay right from the work folder.
for i in "${!run[@]}"; do
    case ${run[i]} in */*) [ -e "${run[i]}" ] && run[i]=$(realpath "${run[i]}") ;; esac
done
fixture=$(realpath "$fixture")

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-cli-ka.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The fixture's rows, name=value: the key, and each line's text and cipher.
sed -n 's/^key=//p' "$fixture" >"$work/key"
sed -n 's/^text=//p' "$fixture" | head -c -1 >"$work/text"
sed -n 's/^cipher=//p' "$fixture" | head -c -1 >"$work/cipher"
{ [ -s "$work/key" ] && [ -s "$work/text" ]; } || { echo "known_answer: $fixture has no key or text" >&2; exit 1; }

fail() {
    echo "known_answer: FAILED: $*" >&2
    exit 1
}
cd "$work"
"${run[@]}" encrypt --key-file key -o encrypted text || fail "encrypt failed"
cmp -s encrypted cipher || fail "encrypt does not give the fixture's ciphertext"
"${run[@]}" decrypt --key-file key -o decrypted encrypted || fail "decrypt failed"
cmp -s decrypted text || fail "decrypt does not give the fixture's text back"
"${run[@]}" encrypt --key-file key <text >piped || fail "encrypt through a pipe failed"
cmp -s piped cipher || fail "encrypt through a pipe does not give the fixture's ciphertext"
echo "known_answer: ${fixture##*/} through $program: the same ciphertext, and back"
