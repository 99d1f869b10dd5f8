#!/usr/bin/env bash
# Installs the Debian packages that a task needs, by group:
#
#   bash scripts/deps.sh GROUP...          (no group: all of them)
#
#   build         build and run the Qt program (scripts/run.sh)
#   test          the test suite and the benchmarks of the default preset
#   fuzz          the libFuzzer targets (scripts/fuzz.sh)
#   win32         the Windows program and its tests under Wine (scripts/win32.sh)
#   package       make the .deb and the Windows zip (scripts/package.sh); with
#                 git in a git checkout, for the commit's time
#   package-test  check them: validators, lintian, the installed program's window
#   lint          shellcheck and clang-format (scripts/lint.sh)
#
# `test`, `fuzz` and `package` add to `build` (the engine's Linux code page
# is QtCore's); `win32` stands alone, as the Windows program needs no Qt.
# Asks apt only for what is missing, so a second run is quick.
set -euo pipefail

declare -A group=(
  # the window reads the window manager's close request from X11 (xcb) itself;
  # varnel-cli parses its arguments with CLI11 and its manual page is scdoc
  [build]="cmake g++ make
    qt6-base-dev qt6-qpa-plugins libxcb1-dev
    fonts-liberation fonts-tlwg-loma-otf
    libcli11-dev scdoc"
  # GoogleTest, Google Benchmark, the reference peers (OpenSSL, libgcrypt,
  # and the openssl command beside varnel-cli in cli_bench), valgrind, a real
  # X server with the tools that drive the window and take its picture
  # (setxkbmap for a second keyboard layout), Python for varnel-cli's tests
  # and bash-completion for its completion's, acl for the access lists that
  # replacing a file keeps; an accessibility bus with a listener on it (a
  # D-Bus session, AT-SPI) for what the key box tells a screen reader;
  # Weston and Qt's Wayland plugin for the window on Wayland, wl-clipboard
  # to read the compositor's clipboard, and Qt's private headers, through
  # which a test delivers a close request as the plugin's window decoration does
  [test]="pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev python3
    libssl-dev openssl libgcrypt20-dev valgrind acl
    xvfb xdotool xclip x11-apps x11-xkb-utils imagemagick bash-completion
    dbus-daemon at-spi2-core python3-pyatspi
    weston qt6-wayland wl-clipboard qt6-base-private-dev"
  # clang with libFuzzer and the sanitizer runtimes; the targets' reference
  # model is the tests' own, on libgcrypt
  [fuzz]="clang libclang-rt-14-dev pkg-config libgcrypt20-dev"
  # mingw-w64 (Win32 threads), CLI11 for varnel-cli.exe, GoogleTest's
  # sources and libgcrypt for the tests, Wine to run them, with its fonts (Garuda
  # draws Thai), the X extensions it uses, the X tools of the end-to-end run, and
  # for varnel-cli.exe's tests pkill (procps) and Python, which gives it a console
  [win32]="cmake make g++-mingw-w64-x86-64-win32 libcli11-dev googletest libgcrypt-mingw-w64-dev
    wine wine64 fonts-wine fonts-tlwg-garuda-ttf locales procps python3
    libxrender1 libxrandr2 libxi6 libxfixes3 libxcursor1 libxinerama1 libxcomposite1
    xvfb xdotool xclip imagemagick"
  # CPack's Debian generator (dpkg-shlibdeps finds the libraries' packages,
  # `file` tells it which files are programs), Python for the zip, and
  # mingw-w64 for the Windows program in it
  [package]="dpkg-dev file python3 g++-mingw-w64-x86-64-win32 libcli11-dev"
  # (devscripts for hardening-check)
  [package-test]="desktop-file-utils appstream lintian devscripts xvfb xdotool xclip"
  # Debian 12's clang-format (14), whose output .clang-format was set for
  [lint]="shellcheck clang-format"
)
order=(build test fuzz win32 package package-test lint)

if (($# == 0)); then
  set -- "${order[@]}"
fi
packages=()
for name; do
  if [ -z "${group[$name]+set}" ]; then
    echo "deps.sh: no group '$name'; the groups: ${order[*]}" >&2
    exit 2
  fi
  read -r -d '' -a members <<<"${group[$name]}" || true
  packages+=("${members[@]}")
  # The packages' time is the commit's in a checkout; a source archive (no
  # .git) takes it from CHANGELOG.md without git.
  if [ "$name" = package ] && [ -e "$(dirname "$0")/../.git" ]; then
    packages+=(git)
  fi
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # Waits for another apt or dpkg run to finish rather than failing at once.
  apt_options=(-o DPkg::Lock::Timeout=600)
  "${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
