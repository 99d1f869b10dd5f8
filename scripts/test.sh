#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests, in stages:
#
#   bash scripts/test.sh [STAGE...]     (no stage: every stage but quick, in this order)
#
#   quick     the default preset built, and its unit tests (ctest -L unit):
#             the inner loop, a few minutes
#   lint      shellcheck on every shell script, and clang-format --dry-run
#             -Werror on the C++ sources (the house format, .clang-format)
#   default   the default preset built, and its whole test suite (ctest)
#   asan      that suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   valgrind  the engine and command-logic tests under valgrind memcheck
#   fuzz      each fuzz target for about a minute (FUZZ_SECONDS sets the time)
#   win32     the Windows program built with mingw-w64, its tests under Wine
#   package   the packages (scripts/package.sh): the Debian package validated,
#             linted, installed, run and purged (as root, through sudo
#             otherwise), and the Windows zip checked and built a second
#             time to the same bytes
#
# Exits non-zero on the first failure, and says in which stage it came.
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(lint default asan valgrind fuzz win32 package)
# What each stage needs of scripts/deps.sh.
declare -A needs=(
  [quick]="build test"
  [lint]="lint"
  [default]="build test"
  [asan]="build test"
  [valgrind]="build test"
  [fuzz]="build fuzz"
  [win32]="win32"
  [package]="package package-test"
)

jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

step() { printf '\n==== %s ====\n' "$*"; }

build_default() {
  step "Build (default preset, RelWithDebInfo)"
  cmake --preset default
  cmake --build --preset default -j "$jobs"
}

run_quick() {
  build_default
  step "Unit tests"
  ctest --preset default -j "$jobs" -L unit
}

run_lint() {
  step "Shell scripts (shellcheck) and the C++ sources' format (clang-format)"
  bash scripts/lint.sh
}

run_default() {
  build_default
  step "Tests"
  ctest --preset default -j "$jobs"
}

run_asan() {
  step "Build with AddressSanitizer + UndefinedBehaviorSanitizer"
  cmake --preset asan
  cmake --build --preset asan -j "$jobs"
  step "Tests under the sanitizers"
  ctest --preset asan -j "$jobs"
}

run_valgrind() {
  step "Engine and command-logic tests under valgrind memcheck"
  bash scripts/valgrind.sh build
}

run_fuzz() {
  step "Fuzzing"
  bash scripts/fuzz.sh
}

run_win32() {
  step "Windows program: mingw-w64 build, tests under Wine"
  bash scripts/win32.sh
}

run_package() {
  step "Packages: the Debian package and the Windows zip"
  bash scripts/package.sh
  step "The Debian package: validators, lintian, installed, run and purged"
  bash tests/package/check_deb.sh
  step "The Windows zip: its contents, and the same bytes from a second build"
  bash tests/package/check_zip.sh
}

stages=("$@")
((${#stages[@]})) || stages=("${all_stages[@]}")
groups=()
for stage in "${stages[@]}"; do
  if [ -z "${needs[$stage]+set}" ]; then
    echo "test.sh: no stage '$stage'; the stages: quick ${all_stages[*]}" >&2
    exit 2
  fi
  read -r -a stage_groups <<<"${needs[$stage]}"
  groups+=("${stage_groups[@]}")
done
mapfile -t groups < <(printf '%s\n' "${groups[@]}" | sort -u)
bash scripts/deps.sh "${groups[@]}"

current=
trap 'status=$?; if ((status)) && [ -n "$current" ]; then printf "\n==== FAILED in stage %s ====\n" "$current" >&2; fi' EXIT
for stage in "${stages[@]}"; do
  current=$stage
  "run_$stage"
done
current=
step "Passed: ${stages[*]}"
