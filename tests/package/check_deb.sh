#!/usr/bin/env bash
# Checks the Debian package as a user gets it:
#   1. its fields: name, the project's version, the libraries that
#      dpkg-shlibdeps found and the run-time needs named beside them;
#   2. its files: the program, a manual page for every program, the
#      desktop entry, icons and AppStream metadata under one application id
#      (the project's), the licence in the copyright file, the changelog;
#   3. desktop-file-validate and appstreamcli validate pass, and lintian
#      reports no error and no warning that packaging/lintian-warnings.md
#      does not give a reason for;
#   4. installed with apt-get, /usr/bin/varnel shows its window titled
#      "Varnel" under Xvfb and passes the end-to-end run with the known
#      answer; varnel-cli, when the package has one, gives the known answer
#      too; purged, nothing of the package is left.
#
#   bash tests/package/check_deb.sh [DIST]      (default: dist, where scripts/package.sh puts it)
#
# Installs and purges the package, so it runs as root (or with sudo), and
# refuses to start when a package named varnel is installed already. Needs
# the groups build, package and package-test of scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD

dist=${1:-dist}
version=$(sed -n 's/^project(Varnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
app_id=$(sed -n 's/^set(VARNEL_APP_ID \([^ )]*\))$/\1/p' CMakeLists.txt)
deb=$dist/varnel_${version}_amd64.deb

say() { printf 'check_deb: %s\n' "$*"; }
failures=0
problem() {
    printf 'check_deb: FAILED: %s\n' "$*" >&2
    failures=$((failures + 1))
}
fail() {
    printf 'check_deb: FAILED: %s\n' "$*" >&2
    exit 1
}

if [ -z "$version" ] || [ -z "$app_id" ]; then
    fail "no version or application id found in CMakeLists.txt"
fi
[ -f "$deb" ] || fail "no package $deb (bash scripts/package.sh deb makes it)"
deb=$(realpath "$deb")
say "checking $deb (version $version, application id $app_id)"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
installed() { dpkg-query -W -f='${Status}' varnel 2>/dev/null | grep -q 'installed$'; }
if installed; then
    fail "a package varnel is installed on this machine; this check would remove it: purge it first"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-deb.XXXXXX")
we_installed=0
# Whatever ends the check, the package it installed goes again.
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    if ((we_installed)) && installed; then
        say "purging the package left by the failed check"
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq varnel >/dev/null || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- 1. the fields ---------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = varnel ] || problem "Package is '$(field Package)', not varnel"
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', not the project's $version"
[ "$(field Architecture)" = amd64 ] || problem "Architecture is '$(field Architecture)'"
depends=$(field Depends)
say "Depends: $depends"
# Computed from the program: Qt's libraries with the versions it needs.
# Named by hand: what Qt loads at run time and no library lists.
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins fonts-tlwg-loma-otf fonts-liberation; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || problem "Depends lacks $needed"
done
grep -qE '(^|, )libqt6widgets6 \(>= [0-9.]+\)' <<<"$depends" ||
    problem "Depends has no versioned libqt6widgets6: were the dependencies computed from the program?"
# Qt's Wayland plugin, recommended: the window runs without it, through Xwayland.
recommends=$(field Recommends)
say "Recommends: $recommends"
grep -qE '(^|, )qt6-wayland( |,|$)' <<<"$recommends" || problem "Recommends lacks qt6-wayland"

# ---- 2. the files ----------------------------------------------------------

dpkg-deb -c "$deb" | awk '{ print $1, $NF }' >"$work/contents"
has() { grep -qx -- "$1 ./$2" "$work/contents" || problem "the package lacks /$2 (or its mode is not $1)"; }
has -rwxr-xr-x usr/bin/varnel
for size in 16 32 48 64 128 256; do
    has -rw-r--r-- "usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
has -rw-r--r-- "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
has -rw-r--r-- "usr/share/applications/$app_id.desktop"
has -rw-r--r-- "usr/share/metainfo/$app_id.metainfo.xml"
has -rw-r--r-- usr/share/doc/varnel/copyright
has -rw-r--r-- usr/share/bash-completion/completions/varnel-cli
has -rw-r--r-- usr/share/doc/varnel/changelog.gz
# A manual page for every program, varnel-cli too when it is there.
while read -r _ path; do
    case $path in ./usr/bin/?*) has -rw-r--r-- "usr/share/man/man1/${path##*/}.1.gz" ;; esac
done <"$work/contents"

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml

# One application id: the desktop entry's name and icon, the metadata's id
# and launchable, the icons' names (above) and, in the window's own tests,
# the running program's desktop file name.
grep -qx "Icon=$app_id" "$desktop" || problem "the desktop entry's icon is not $app_id"
grep -qx "Exec=varnel" "$desktop" || problem "the desktop entry does not start varnel"
grep -q "<id>$app_id</id>" "$metainfo" || problem "the AppStream id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    problem "the AppStream metadata does not launch $app_id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9-]*\">" "$metainfo" ||
    problem "the AppStream metadata has no release $version"

# The licence: every line of LICENSE's text in the copyright file.
copyright=$root/usr/share/doc/varnel/copyright
grep -qx 'License: Expat' "$copyright" || problem "the copyright file names no licence Expat (MIT)"
sed -n '/^Permission /,$p' LICENSE | sed '/^$/d; s/^/ /' >"$work/licence-lines"
[ -s "$work/licence-lines" ] || problem "no licence text found in LICENSE"
grep -vxFf "$copyright" "$work/licence-lines" >"$work/licence-missing" &&
    problem "the copyright file lacks lines of LICENSE: $(head -n 1 "$work/licence-missing")"
grep -q "^Copyright: .*$(sed -n 's/^Copyright (c) //p' LICENSE)" "$copyright" ||
    problem "the copyright file does not name LICENSE's holder"

zcat "$root/usr/share/doc/varnel/changelog.gz" | head -n 1 | grep -q "^varnel ($version) " ||
    problem "the changelog does not start with version $version"
zcat "$root/usr/share/man/man1/varnel.1.gz" | grep -q "^\.TH VARNEL 1 .*\"Varnel $version\"" ||
    problem "the manual page does not name version $version"

# ---- 3. the validators and lintian -----------------------------------------

say "desktop-file-validate"
desktop-file-validate "$desktop" || problem "desktop-file-validate rejects the desktop entry"
say "appstreamcli validate"
appstreamcli validate --no-net "$metainfo" || problem "appstreamcli rejects the AppStream metadata"
# The metadata together with the desktop entry and icons it refers to.
appstreamcli validate-tree --no-net "$root" || problem "appstreamcli rejects the installed tree"

say "hardening-check"
# Every program built as Debian builds its own: PIE, stack protector,
# fortified functions, read-only relocations bound at once and stack clash
# protection. Not control-flow marks: Debian 12's C library starts programs
# with objects that have none, so no program of Debian 12 has them.
for program in "$root"/usr/bin/*; do
    hardening-check --quiet --nocfprotection "$program" >"$work/hardening" 2>&1 ||
        problem "hardening-check: $(tr '\n' ' ' <"$work/hardening")"
done

say "lintian"
lintian_status=0
lintian --pedantic --display-info --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian" || true
if grep -q '^E: ' "$work/lintian" || ((lintian_status != 0)); then
    problem "lintian reports errors (exit status $lintian_status)"
fi
# The warnings that packaging/lintian-warnings.md gives a reason for (the
# backticks are Markdown's).
# shellcheck disable=SC2016
allowed=$(awk '/^## /{ listed = ($0 == "## Warnings that stay") } listed && /^- `[a-z0-9-]+`/' \
    packaging/lintian-warnings.md | sed 's/^- `\([a-z0-9-]*\)`.*/\1/')
while read -r tag; do
    [ -n "$tag" ] || continue
    grep -qx -- "$tag" <<<"$allowed" ||
        problem "lintian warns $tag, which packaging/lintian-warnings.md does not list with a reason"
done < <(sed -n 's/^W: varnel[^:]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian" | sort -u)

# Stop here when the package is wrong already: no need to install it.
((failures == 0)) || fail "$failures problem(s) with the package"

# ---- 4. installed, run, purged ---------------------------------------------

say "installing with apt-get"
we_installed=1
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$deb" >"$work/apt-install.log" 2>&1 ||
    { cat "$work/apt-install.log"; fail "apt-get could not install the package"; }
installed || fail "apt-get ran, but the package is not installed"
[ "$(dpkg-query -W -f='${Version}' varnel)" = "$version" ] || problem "the installed version is not $version"
[ -x /usr/bin/varnel ] || fail "no /usr/bin/varnel after installing"

say "the installed program in an X window"
# The run drags a file onto the key box from a small test program of the
# test build, which the package does not carry: built here when missing.
drag_source="$source_dir/build/tests/qt/e2e/drag_source"
if [ ! -x "$drag_source" ] &&
    ! { cmake --preset default >/dev/null && cmake --build --preset default --target drag_source >/dev/null; }; then
    problem "cannot build the end-to-end run's drag source"
fi
VARNEL_E2E_DRAG_SOURCE="$drag_source" \
    bash tests/qt/e2e/run_e2e.sh /usr/bin/varnel "$source_dir/tests/data/window_known_answer.txt" ||
    problem "the installed /usr/bin/varnel failed the end-to-end run"

if [ -e /usr/bin/varnel-cli ]; then
    say "the installed varnel-cli"
    "/usr/bin/varnel-cli" --version | grep -qF "$version" || problem "varnel-cli --version does not say $version"
    # The command-line program's own known-answer run, on the installed binary.
    if [ -f tests/cli/known_answer.sh ]; then
        bash tests/cli/known_answer.sh /usr/bin/varnel-cli "$source_dir/tests/data/window_known_answer.txt" ||
            problem "the installed varnel-cli does not give the known answer"
    else
        problem "the package has varnel-cli, but there is no tests/cli/known_answer.sh to run it with"
    fi
fi

say "purging"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=600 varnel \
    >"$work/apt-purge.log" 2>&1 || { cat "$work/apt-purge.log"; fail "apt-get could not purge the package"; }
we_installed=0
# dpkg forgets a purged package entirely.
if dpkg-query -W -f='${Status}' varnel >/dev/null 2>&1; then
    problem "dpkg still knows the package: $(dpkg-query -W -f='${Status}' varnel)"
fi
left=0
while read -r mode path; do
    path=${path#.}
    case $mode in
    d*) ;; # folders that other packages share (/usr/share/icons/...) stay
    *) if [ -e "$path" ] || [ -L "$path" ]; then
        problem "$path is left after the purge"
        left=1
    fi ;;
    esac
done <"$work/contents"
[ ! -e /usr/share/doc/varnel ] || problem "/usr/share/doc/varnel is left after the purge"
((left)) || say "nothing of the package is left"

((failures == 0)) || fail "$failures problem(s)"
say "all checks passed"
