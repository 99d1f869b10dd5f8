#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time, starting
# from its seed corpus and its saved crash inputs.
#
#   bash scripts/fuzz.sh [seconds per target]     (default: $FUZZ_SECONDS, else 60)
#
# Exits non-zero at the first finding (a failed check, a sanitizer report, a
# crash, a hang of more than 10 s or a run-away use of memory). The input
# that caused it is left in build-fuzz/findings/<target>/; copy it to
# fuzz/regressions/<target>/ together with the fix. The corpus that a run
# grows stays in build-fuzz/corpus/<target>/ for the next run; the committed
# seeds are only read. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}

bash scripts/deps.sh build fuzz
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

# The targets and their input folders, as fuzz/CMakeLists.txt lists them.
while IFS=$'\t' read -r -u 3 target inputs_row; do
  IFS=$'\t' read -r -a inputs <<<"$inputs_row"
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  log=build-fuzz/findings/$target.log
  mkdir -p "$corpus" "$findings"
  printf -- '-- fuzz_%s for %s s\n' "$target" "$seconds"
  if ! build-fuzz/fuzz/fuzz_"$target" "$corpus" "${inputs[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$target found a failing input; see $findings/ and $log" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
done 3<build-fuzz/fuzz/targets.tsv
echo "fuzzing: no findings"
