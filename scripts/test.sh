#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build and its test suite (ctest);
#   2. the same suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the engine and command-logic tests under valgrind memcheck;
#   4. each fuzz target for about a minute (FUZZ_SECONDS sets the time);
#   5. the Windows program built with mingw-w64, its tests under Wine;
#   6. the packages (scripts/package.sh): the Debian package validated,
#      linted, installed, run and purged (as root, through sudo otherwise),
#      and the Windows zip checked and built a second time to the same bytes.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build test fuzz win32 package package-test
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

stage "Engine and command-logic tests under valgrind memcheck"
bash scripts/valgrind.sh build

stage "Fuzzing"
bash scripts/fuzz.sh

stage "Windows program: mingw-w64 build, tests under Wine"
bash scripts/win32.sh

stage "Packages: the Debian package and the Windows zip"
bash scripts/package.sh

stage "The Debian package: validators, lintian, installed, run and purged"
bash tests/package/check_deb.sh

stage "The Windows zip: its contents, and the same bytes from a second build"
bash tests/package/check_zip.sh

stage "All tests passed"
