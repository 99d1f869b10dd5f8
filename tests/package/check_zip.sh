#!/usr/bin/env bash
# Checks the portable Windows zip as a user gets it, and that it is
# reproducible:
#   1. its name has the project's version, and SHA256SUMS beside it holds
#      its sum;
#   2. it holds varnel.exe, varnel-cli.exe, README.txt and LICENSE.txt, no
#      more; the texts have Windows' line ends, LICENSE.txt is LICENSE, and
#      README.txt names the version and tells of varnel-cli.exe;
#   3. every entry has the time of SOURCE_DATE_EPOCH and a fixed mode, and
#      the programs are those of the build, with no link time in their PE
#      headers, self-contained, with the project's version in their version
#      record;
#   4. the same commit built again, in another build folder, gives the same
#      executables and the same zip, byte for byte.
#
#   bash tests/package/check_zip.sh [DIST]      (default: dist, where scripts/package.sh puts it)
#
# SOURCE_DATE_EPOCH must be what the zip was made with; like
# scripts/package.sh, the check takes the commit's time unless it is set.
# The second build goes to build-win64-repro/. Needs the groups package and
# win32 of scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."

dist=${1:-dist}
first_build=${VARNEL_WIN64_BUILD:-build-win64-release}
second_build=build-win64-repro
version=$(sed -n 's/^project(Varnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=varnel-$version-win64.zip
zip=$dist/$name
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(bash scripts/release_time.sh)}

say() { printf 'check_zip: %s\n' "$*"; }
failures=0
problem() {
    printf 'check_zip: FAILED: %s\n' "$*" >&2
    failures=$((failures + 1))
}
fail() {
    printf 'check_zip: FAILED: %s\n' "$*" >&2
    exit 1
}

[ -n "$version" ] || fail "no version found in CMakeLists.txt"
[ -f "$zip" ] || fail "no $zip (bash scripts/package.sh zip makes it)"
say "checking $zip"

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- 1. the sum ------------------------------------------------------------

if [ -f "$dist/SHA256SUMS" ] && grep -q "  $name\$" "$dist/SHA256SUMS"; then
    (cd "$dist" && grep "  $name\$" SHA256SUMS | sha256sum --check --quiet) ||
        problem "SHA256SUMS does not hold the zip's sum"
else
    problem "no line for $name in $dist/SHA256SUMS"
fi

# ---- 2. and 3. the entries -------------------------------------------------

# built FOLDER PROGRAM: where the build in FOLDER made PROGRAM, if it did.
built() { find "$1" -path "$1/cpack" -prune -o -name "$2" -type f -print | head -n 1; }
# The window and the command line: the zip hands on both.
programs=(varnel.exe varnel-cli.exe)
for program in "${programs[@]}"; do
    [ -n "$(built "$first_build" "$program")" ] || fail "no $program in $first_build"
done
expected=$(printf '%s\n' "${programs[@]}" README.txt LICENSE.txt | sort)

# Names, times and modes as the zip's directory holds them.
python3 - "$zip" >"$work/entries" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for entry in archive.infolist():
        mode = entry.external_attr >> 16
        stamp = "%04d-%02d-%02dT%02d:%02d:%02d" % entry.date_time
        print(entry.filename, stamp, oct(mode), len(entry.extra))
EOF
actual=$(cut -d' ' -f1 "$work/entries" | sort)
[ "$actual" = "$expected" ] ||
    problem "the zip holds [$(tr '\n' ' ' <<<"$actual")], not [$(tr '\n' ' ' <<<"$expected")]"
[ "$(cut -d' ' -f1 "$work/entries")" = "$actual" ] || problem "the entries are not in sorted order"

stamp=$(python3 -c 'import sys, time; t = time.gmtime(max(int(sys.argv[1]), 315532800)); print("%04d-%02d-%02dT%02d:%02d:%02d" % (t[0], t[1], t[2], t[3], t[4], t[5] // 2 * 2))' "$SOURCE_DATE_EPOCH")
while read -r entry time mode extra; do
    [ "$time" = "$stamp" ] || problem "$entry has the time $time, not SOURCE_DATE_EPOCH's $stamp"
    case $entry in
    *.exe) [ "$mode" = 0o100755 ] || problem "$entry has the mode $mode" ;;
    *) [ "$mode" = 0o100644 ] || problem "$entry has the mode $mode" ;;
    esac
    [ "$extra" = 0 ] || problem "$entry carries extra fields"
done <"$work/entries"

unzip -q "$zip" -d "$work/unpacked"
for text in README.txt LICENSE.txt; do
    [ -f "$work/unpacked/$text" ] || continue
    # Every line ends in CR LF, the last one too.
    lines=$(wc -l <"$work/unpacked/$text")
    crlf=$(grep -c $'\r$' "$work/unpacked/$text" || true)
    if ((lines == 0 || crlf != lines)) || [ "$(tail -c 1 "$work/unpacked/$text" | od -An -c | tr -d ' ')" != '\n' ]; then
        problem "$text: $crlf of its $lines lines end in CR LF"
    fi
done
tr -d '\r' <"$work/unpacked/LICENSE.txt" | cmp -s - LICENSE || problem "LICENSE.txt is not LICENSE"
grep -q "Varnel $version " "$work/unpacked/README.txt" || problem "README.txt does not name version $version"

objdump=x86_64-w64-mingw32-objdump windres=x86_64-w64-mingw32-windres
for program in "${programs[@]}"; do
    cmp -s "$work/unpacked/$program" "$(built "$first_build" "$program")" || problem "$program in the zip is not the one in $first_build"
    # The PE header's link time (COFF TimeDateStamp) is zero.
    link_time=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0"
print(struct.unpack_from("<I", data, pe + 8)[0])' "$work/unpacked/$program")
    [ "$link_time" = 0 ] || problem "$program carries a link time ($link_time) in its PE header"
done
for program in "${programs[@]}"; do
    kind=window
    [ "$program" = varnel.exe ] || kind=console
    if bash tests/win32/check_executable.sh "$objdump" "$windres" "$work/unpacked/$program" "$version" "$kind" \
        >"$work/check.log" 2>&1; then
        say "$program: self-contained, with its resources and version $version"
    else
        problem "$program in the zip fails tests/win32/check_executable.sh: $(grep -v '^resource:' "$work/check.log" | tr '\n' ' ')"
    fi
done
grep -q "varnel-cli.exe" "$work/unpacked/README.txt" || problem "README.txt does not tell of varnel-cli.exe"

# ---- 4. built again --------------------------------------------------------

say "building again in $second_build"
rm -rf "$second_build"
VARNEL_WIN64_BUILD=$second_build VARNEL_DIST=$second_build/dist bash scripts/package.sh zip >"$work/second.log" 2>&1 ||
    { tail -n 40 "$work/second.log"; fail "the second build failed"; }
for program in "${programs[@]}"; do
    if cmp "$(built "$first_build" "$program")" "$(built "$second_build" "$program")" >"$work/cmp"; then
        say "$program: the same bytes from both builds"
    else
        problem "$program differs between the builds: $(head -n 1 "$work/cmp")"
    fi
done
if cmp "$zip" "$second_build/dist/$name" >"$work/cmp"; then
    say "$name: the same bytes from both builds"
else
    problem "the zip differs between the builds: $(head -n 1 "$work/cmp")"
fi

((failures == 0)) || fail "$failures problem(s)"
say "all checks passed"
