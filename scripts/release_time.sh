#!/usr/bin/env bash
# Prints the release's time as seconds since 1970 (SOURCE_DATE_EPOCH), for
# packages that are the same bytes each time they are made from the same
# sources: in a git checkout the time of its commit; from a source archive,
# which has no .git, midnight UTC of the newest release's date in
# CHANGELOG.md (its first "## VERSION - YYYY-MM-DD" heading).
#
#   bash scripts/release_time.sh [SOURCE_FOLDER]     (default: this script's)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

if [ -e .git ] && time=$(git log -1 --format=%ct 2>/dev/null) && [ -n "$time" ]; then
  echo "$time"
  exit 0
fi
date=$(sed -n 's/^## [0-9][0-9.]* - \([0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\)$/\1/p' CHANGELOG.md | head -n 1)
if [ -z "$date" ]; then
  echo "release_time.sh: no git checkout, and no release heading in CHANGELOG.md; set SOURCE_DATE_EPOCH" >&2
  exit 2
fi
date -u -d "$date" +%s
