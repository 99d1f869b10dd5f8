#!/usr/bin/env bash
# Makes the packages of a release in dist/:
#   varnel_<version>_amd64.deb    the Qt program for Debian 12 (preset release, CPack)
#   varnel-<version>-win64.zip    the Windows programs, portable (preset win64-release)
#   SHA256SUMS                    the SHA-256 sums of the packages in dist/
# The version is the project's (CMakeLists.txt). The zip is reproducible:
# the same commit gives the same bytes, its time being SOURCE_DATE_EPOCH,
# which unless set is the commit's time, or, from a source archive without
# .git, the newest release's date in CHANGELOG.md (scripts/release_time.sh).
#
#   bash scripts/package.sh [deb] [zip]     (default: both)
#
# VARNEL_DIST names another output folder, VARNEL_WIN64_BUILD another build
# folder for the Windows programs (the reproducibility check builds twice).
# Installs what is missing first. tests/package/ checks the results.
set -euo pipefail
cd "$(dirname "$0")/.."

kinds=("$@")
((${#kinds[@]})) || kinds=(deb zip)
for kind in "${kinds[@]}"; do
  case $kind in deb | zip) ;; *)
    echo "package.sh: no package kind '$kind' (deb, zip)" >&2
    exit 2
    ;;
  esac
done
dist=${VARNEL_DIST:-dist}
win64_build=${VARNEL_WIN64_BUILD:-build-win64-release}

# In a git checkout the package group brings git, which tells the commit's time.
bash scripts/deps.sh build package
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(bash scripts/release_time.sh)
fi
export SOURCE_DATE_EPOCH
mkdir -p "$dist"
jobs=$(nproc)

# take FOLDER PATTERN: moves the one package that CPack made in FOLDER to dist/.
take() {
  local made=()
  mapfile -t made < <(compgen -G "$1/$2")
  if ((${#made[@]} != 1)); then
    echo "package.sh: expected one $2 in $1, found: ${made[*]}" >&2
    exit 1
  fi
  mv -f "${made[0]}" "$dist/"
  echo "made $dist/${made[0]##*/}"
}

for kind in "${kinds[@]}"; do
  case $kind in
  deb)
    rm -f "$dist"/varnel_*.deb
    cmake --preset release
    cmake --build --preset release -j "$jobs"
    rm -rf build-release/cpack
    cpack --config build-release/CPackConfig.cmake -B build-release/cpack
    take build-release/cpack 'varnel_*.deb'
    ;;
  zip)
    rm -f "$dist"/varnel-*-win64.zip
    cmake --preset win64-release -B "$win64_build"
    cmake --build "$win64_build" -j "$jobs"
    rm -rf "$win64_build/cpack"
    cpack --config "$win64_build/CPackConfig.cmake" -B "$win64_build/cpack"
    take "$win64_build/cpack" 'varnel-*-win64.zip'
    ;;
  esac
done

# The sums of every package in dist/, for those who download them.
(
  cd "$dist"
  shopt -s nullglob
  packages=(varnel_*.deb varnel-*-win64.zip)
  sha256sum -- "${packages[@]}" >SHA256SUMS
  cat SHA256SUMS
)
