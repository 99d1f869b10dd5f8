#!/usr/bin/env bash
# varnel-cli's bash completion in a bash with bash-completion: the commands,
# their options, the code pages and file names, as a user's Tab gives them.
#
#   bash tests/cli/completion_test.sh COMPLETION_SCRIPT
# Not -e or -u: bash-completion's functions are not written for them.
set -o pipefail
completion=$(realpath "$1") || exit 2
# shellcheck disable=SC1091 # Debian's bash-completion
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
touch notes.txt names.cipher
mkdir folder

failures=0
# expect "LINE TYPED" "WHAT TAB OFFERS": the line up to the cursor, the words offered.
expect() {
    local line=$1 wanted=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _varnel_cli varnel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$wanted" ]; then
        echo "completion_test: FAILED: '$line<Tab>' offers '$got', not '$wanted'" >&2
        failures=$((failures + 1))
    fi
}

expect "varnel-cli " "--help --version decrypt encrypt"
expect "varnel-cli en" "encrypt"
expect "varnel-cli de" "decrypt"
expect "varnel-cli encrypt --" "--code-page --help --key-fd --key-file --output --raw"
expect "varnel-cli decrypt --f" "--force"
expect "varnel-cli encrypt --f" ""
expect "varnel-cli decrypt --key" "--key-fd --key-file"
expect "varnel-cli encrypt --code-page 125" "1250 1251 1252 1253 1254 1255 1256 1257 1258"
expect "varnel-cli encrypt --code-page u" "utf-8"
expect "varnel-cli encrypt --key-file no" "notes.txt"
expect "varnel-cli decrypt --raw na" "names.cipher"
expect "varnel-cli decrypt -o fo" "folder"

((failures == 0)) || exit 1
echo "completion_test: all cases passed"
