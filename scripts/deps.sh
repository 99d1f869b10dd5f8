#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Asks apt only for what is missing, so a second run is quick.
set -euo pipefail

packages=(
  # build
  cmake g++ make pkg-config
  # engine tests and benchmarks: GoogleTest, Google Benchmark, reference peers
  googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libgcrypt20-dev valgrind
  # the Qt program and the fonts its form names (Arial's metrics, Thai)
  qt6-base-dev qt6-qpa-plugins fonts-liberation fonts-tlwg-loma-otf
  # the window reads the window manager's close request from X11 (xcb) itself
  libxcb1-dev
  # end-to-end tests in a real X window, and screenshots
  xvfb xdotool xclip x11-apps imagemagick
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the Windows program: mingw-w64 (Win32 threads), libgcrypt for its tests,
  # Wine to run them, with its fonts and the X extensions it uses
  g++-mingw-w64-x86-64-win32 libgcrypt-mingw-w64-dev wine wine64 fonts-wine
  libxrender1 libxrandr2 libxi6 libxfixes3 libxcursor1 libxinerama1 libxcomposite1
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
