#!/usr/bin/env bash
# Checks that a Windows program needs no DLL beyond those that come with
# Windows: the C and C++ runtimes must be linked into it.
# Usage: check_imports.sh OBJDUMP PROGRAM.exe
set -euo pipefail
objdump=$1 program=$2

# Windows' own DLLs that a Win32 program of this kind may use.
windows_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
ole32.dll oleaut32.dll shell32.dll user32.dll uxtheme.dll"

imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "no imports found in $program" >&2; exit 1; }
status=0
for dll in $imports; do
    if grep -qw -- "$dll" <<<"$windows_dlls"; then
        echo "$dll: comes with Windows"
    else
        echo "$dll: NOT part of Windows" >&2
        status=1
    fi
done
exit $status
