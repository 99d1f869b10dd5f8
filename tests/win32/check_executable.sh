#!/usr/bin/env bash
# Checks a Windows program as it is handed on: one self-contained .exe that
# imports no DLL beyond Windows' own (the C and C++ runtimes linked in), and
# carries its resources: the icon group MAINICON, the version record (the
# project's version, product "Varnel", Thai with code page 874) and a
# manifest that asks for no elevation. The window, varnel.exe, is a GUI
# program whose manifest makes it DPI-aware with the version 6 common
# controls, and has the progress window with its bar and Cancel; the command
# line, varnel-cli.exe, is a console program. Both are hardened: stack
# protector, high-entropy ASLR, DEP, terminal-server aware.
# Usage: check_executable.sh OBJDUMP WINDRES PROGRAM.exe VERSION [window|console]
set -euo pipefail
objdump=$1 windres=$2 program=$3 version=$4 kind=${5:-window}
# windres writes the numeric versions as "1, 0, 0, 0".
numeric_version=${version//./, }
status=0
problem() {
    echo "$*" >&2
    status=1
}

# Windows' own DLLs that a Win32 program of this kind may use.
windows_dlls="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll
ole32.dll oleaut32.dll shell32.dll user32.dll uxtheme.dll"
imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
[ -n "$imports" ] || problem "no imports found in $program"
for dll in $imports; do
    if grep -qw -- "$dll" <<<"$windows_dlls"; then
        echo "imports $dll: comes with Windows"
    else
        problem "imports $dll: NOT part of Windows"
    fi
done

case $kind in
window)
    subsystem="Windows GUI"
    kind_resources=$(
        cat <<EXPECTED
VALUE "FileDescription", "Varnel"
VALUE "InternalName", "Varnel"
VALUE "OriginalFilename", "varnel.exe"
<dpiAware xmlns=""http://schemas.microsoft.com/SMI/2005/WindowsSettings"">true</dpiAware>
name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""
300 DIALOGEX
"MSCTLS_PROGRESS32"
PUSHBUTTON "Cancel", 2,
EXPECTED
    )
    ;;
console)
    subsystem="Windows CUI"
    kind_resources=$(
        cat <<EXPECTED
VALUE "FileDescription", "Varnel command line"
VALUE "InternalName", "varnel-cli"
VALUE "OriginalFilename", "varnel-cli.exe"
EXPECTED
    )
    ;;
*)
    echo "unknown kind of program: $kind (window or console)" >&2
    exit 2
    ;;
esac

# Read whole first: grep -q would stop reading and fail the pipe.
headers=$("$objdump" -p "$program")
if grep -q "^Subsystem.*($subsystem)" <<<"$headers"; then
    echo "subsystem: $subsystem"
else
    problem "not a $subsystem program: $(grep '^Subsystem' <<<"$headers" || true)"
fi

# Hardened as Windows programs are: addresses randomised at 64 bits, no code
# in data pages, no terminal server shims; and the stack protector, whose
# message on a smashed stack comes with the statically linked libssp.
for characteristic in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT TERMINAL_SERVICE_AWARE; do
    if sed -n '/^DllCharacteristics/,/^SizeOf/p' <<<"$headers" | grep -qw "$characteristic"; then
        echo "characteristic: $characteristic"
    else
        problem "not marked $characteristic"
    fi
done
if grep -qa "stack smashing detected" "$program"; then
    echo "stack protector: linked in"
else
    problem "no stack protector linked in"
fi

# The resources, as windres writes them back as a script.
resources=$("$windres" -i "$program" -O rc)
while IFS= read -r line; do
    if grep -qF -- "$line" <<<"$resources"; then
        echo "resource: $line"
    else
        problem "resource missing: $line"
    fi
done <<EXPECTED
"MAINICON" 14 /* RT_GROUP_ICON */
FILEVERSION $numeric_version
PRODUCTVERSION $numeric_version
BLOCK "041E036A"
VALUE "ProductName", "Varnel"
VALUE "FileVersion", "$version"
VALUE "ProductVersion", "$version"
VALUE "CompanyName", "Varnel developers"
VALUE "Translation", 0x41e, 874
1 24 /* RT_MANIFEST */
<requestedExecutionLevel level=""asInvoker"" uiAccess=""false""/>
$kind_resources
EXPECTED
exit $status
