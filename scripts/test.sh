#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build and its test suite (ctest);
#   2. the same suite under AddressSanitizer + UndefinedBehaviorSanitizer.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

stage() { printf '\n==== %s ====\n' "$*"; }

stage "Build (RelWithDebInfo)"
cmake --preset default
cmake --build --preset default -j "$jobs"

stage "Tests"
ctest --preset default -j "$jobs"

stage "Build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"

stage "Tests under the sanitizers"
ctest --preset asan -j "$jobs"

stage "All tests passed"
