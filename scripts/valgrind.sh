#!/usr/bin/env bash
# Runs the tests of the engine and of the command logic (no Qt) under valgrind
# memcheck: cipher_tests, command_tests and the replay of the fuzz inputs.
# Any memory error, and any block definitely or indirectly lost, fails.
#
#   bash scripts/valgrind.sh [build folder]     (default: build, the default preset)
#
# The engine's AVX-512 path cannot run here: valgrind's processor does not
# report AVX-512, so the engine neither chooses it nor lets it be forced
# (VARNEL_CIPHER_PATH=avx512 gives scalar), and its tests skip it; its scalar
# and AVX2 paths are checked.
#
# Installs what is missing. Uses the binaries of an ordinary (unsanitized)
# build; configures and builds the default preset first when the folder is
# not built yet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build test
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset default
fi
cmake --build "$build" -j "$(nproc)"

# The commas separate valgrind's leak kinds inside one argument.
# shellcheck disable=SC2054
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full
          --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
          --num-callers=30 --quiet)

run() {
  printf -- '-- valgrind %s\n' "$*"
  "${memcheck[@]}" "$@"
}

run "$build/tests/cipher/cipher_tests" --gtest_brief=1
if [ -x "$build/tests/commands/command_tests" ]; then
  run "$build/tests/commands/command_tests" --gtest_brief=1
fi
# The fuzz targets' replays over their inputs, as fuzz/CMakeLists.txt lists
# them; a build without clang's FuzzedDataProvider.h has none.
if [ -f "$build/fuzz/targets.tsv" ]; then
  while IFS=$'\t' read -r -u 3 target inputs_row; do
    IFS=$'\t' read -r -a inputs <<<"$inputs_row"
    run "$build/fuzz/replay_$target" "${inputs[@]}"
  done 3<"$build/fuzz/targets.tsv"
fi
echo "valgrind: no memory errors, no leaks"
