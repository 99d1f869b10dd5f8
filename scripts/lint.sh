#!/usr/bin/env bash
# Checks the house rules that need no build: shellcheck on every shell script
# (settings in .shellcheckrc), and the house format of the C++ sources
# (.clang-format) with clang-format --dry-run -Werror.
#
#   bash scripts/lint.sh              check; exits non-zero on any finding
#   bash scripts/lint.sh --format     put the C++ sources in the house format
#
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
--format) format=1 ;;
"") format=0 ;;
*)
  echo "lint.sh: unknown argument '$1' (--format, or none)" >&2
  exit 2
  ;;
esac

bash scripts/deps.sh lint

# Every file of the project, not of its build folders or its packages.
project_files() {
  find . \( -path ./.git -o -path './build*' -o -path ./dist \) -prune -o -type f -print | sort
}
# Shell scripts by name, or by their first line: a #! line naming sh or
# bash, or a shellcheck directive naming the shell of a sourced file.
shell_scripts() {
  local file first
  project_files | while read -r file; do
    first=
    [[ $file == *.sh ]] || IFS= read -r first <"$file" || true
    if [[ $file == *.sh || $first =~ ^(#!.*[/\ ](ba)?sh$|#\ shellcheck\ shell=) ]]; then
      echo "$file"
    fi
  done
}
mapfile -t sources < <(project_files | grep -E '\.(cpp|h)$')

if ((format)); then
  clang-format -i "${sources[@]}"
  exit 0
fi

mapfile -t scripts < <(shell_scripts)
printf -- '-- shellcheck: %s shell scripts\n' "${#scripts[@]}"
shellcheck "${scripts[@]}"
printf -- '-- clang-format: %s C++ sources\n' "${#sources[@]}"
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "lint.sh: not in the house format; bash scripts/lint.sh --format puts them in it" >&2
  exit 1
fi
echo "lint: no findings"
