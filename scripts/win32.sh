#!/usr/bin/env bash
# Builds the Windows program with mingw-w64 and runs its tests under Wine:
#   1. build preset win64: build-win64/app/win32/varnel.exe, one
#      self-contained .exe, and the test programs;
#   2. the engine's, the command logic's and the program's own tests under
#      Wine without a display, a check that the .exe needs no DLL beyond
#      Windows' own, the window's commands (progress, Cancel, boxes) and an
#      end-to-end run of varnel.exe, both in X windows on Xvfb (screenshot:
#      build-win64/varnel-win32.png).
# The first run makes a Wine prefix in build-win64/wineprefix (some 700 MB).
# Installs what is missing first. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh win32
cmake --preset win64
cmake --build --preset win64 -j "$(nproc)"
ctest --preset win64
