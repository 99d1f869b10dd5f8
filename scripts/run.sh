#!/usr/bin/env bash
# Installs what building and running need (no test tools), builds the
# program (preset release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target varnel
exec ./build-release/app/qt/varnel "$@"
