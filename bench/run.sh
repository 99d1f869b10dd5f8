#!/usr/bin/env bash
# Builds and runs the cipher benchmark: this engine beside OpenSSL's and
# libgcrypt's Blowfish, with a summary of ratios at the end.
#   bash bench/run.sh            full run: 7 repetitions, medians (a few minutes)
#   bash bench/run.sh --quick    every benchmark briefly (seconds), e.g. in CI
# Further arguments go to the benchmark, e.g. --benchmark_filter=CBC
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target cipher_bench -j "$(nproc)"

if [[ "${1:-}" == "--quick" ]]; then
  exec build/bench/cipher_bench "$@"
fi
# The machine may be shared: repetitions in random order and their medians
# smooth out noise, and the peers run right beside this engine, so the ratios
# stay comparable.
exec build/bench/cipher_bench --benchmark_repetitions=7 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
