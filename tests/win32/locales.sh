#!/usr/bin/env bash
# Makes the system locales that the Windows tests run Wine in, when they are
# missing: Wine takes the system's ANSI code page from the locale, th_TH
# giving Thai (874) and en_US Western (1252). A fresh Debian has neither;
# localedef (package locales, scripts/deps.sh win32) makes them, as root.
# Usage: locales.sh [LOCALE...]   (default: th_TH.UTF-8 en_US.UTF-8)
set -euo pipefail

have_locale() {
    # locale -a writes "th_TH.utf8" for "th_TH.UTF-8".
    local wanted=${1%%.*}.utf8
    locale -a 2>/dev/null | grep -qix -- "$wanted"
}

for name in "${@:-th_TH.UTF-8 en_US.UTF-8}"; do
    for locale_name in $name; do
        have_locale "$locale_name" && continue
        command -v localedef >/dev/null || { echo "localedef is missing (package locales)" >&2; exit 1; }
        localedef -i "${locale_name%%.*}" -f UTF-8 "$locale_name"
        have_locale "$locale_name" || { echo "could not make the locale $locale_name" >&2; exit 1; }
    done
done
