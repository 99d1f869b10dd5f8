#!/usr/bin/env bash
# The packages' time (scripts/release_time.sh): the commit's in a git
# checkout; from a source archive without .git, or where git is missing,
# midnight UTC of the newest release in CHANGELOG.md, the same each time.
#
#   bash tests/package/release_time_test.sh
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-release-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
problem() {
    echo "release_time_test: FAILED: $*" >&2
    failures=$((failures + 1))
}

newest=$(sed -n 's/^## [0-9.]* - \(.*\)$/\1/p' "$root/CHANGELOG.md" | head -n 1)
expected=$(date -u -d "$newest" +%s)

if [ -e "$root/.git" ] && command -v git >/dev/null; then
    [ "$(bash "$root/scripts/release_time.sh")" = "$(git -C "$root" log -1 --format=%ct)" ] ||
        problem "in the checkout the time is not the commit's"
fi

# A source archive: the files, no .git.
mkdir -p "$work/archive/scripts"
cp "$root/scripts/release_time.sh" "$work/archive/scripts/"
cp "$root/CHANGELOG.md" "$work/archive/"
[ "$(bash "$work/archive/scripts/release_time.sh")" = "$expected" ] ||
    problem "from a source archive the time is not that of $newest"
# A .git but no git on the path: the changelog's time too.
mkdir "$work/archive/.git"
mkdir "$work/bin"
for tool in date dirname head sed; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
[ "$(PATH=$work/bin "$BASH" "$work/archive/scripts/release_time.sh" 2>/dev/null)" = "$expected" ] ||
    problem "without git the time is not that of $newest"
# A changelog without a release: an error that says what to do.
printf '# Changelog\n' >"$work/archive/CHANGELOG.md"
rm -r "$work/archive/.git"
bash "$work/archive/scripts/release_time.sh" 2>"$work/err" && problem "a changelog without a release gave a time"
grep -qF "set SOURCE_DATE_EPOCH" "$work/err" || problem "no release: '$(cat "$work/err")'"

((failures == 0)) || exit 1
echo "release_time_test: passed"
