#!/usr/bin/env bash
# Makes the Wine prefix $WINEPREFIX for the Windows tests: a new prefix takes
# some ten seconds, then the settings below. Runs again only when this
# script has changed, so a made prefix costs nothing.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix folder}"
export WINEDEBUG=${WINEDEBUG:--all}
# No installer prompts for .NET and the HTML engine, which nothing here needs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

stamp="$WINEPREFIX/.varnel-prefix"
version=$(sha1sum < "${BASH_SOURCE[0]}" | cut -d' ' -f1)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && exit 0

unset DISPLAY
# Every Wine call under timeout: a Wine that hangs must fail the run, not stall it.
[ -f "$WINEPREFIX/system.reg" ] || timeout 300 wineboot --init

# Wine's own fonts (Marlett for the caption buttons, "MS Sans Serif",
# Tahoma; package fonts-wine): Debian's Wine 8 does not find them in its data
# folder, but does in the prefix's Fonts folder.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/*; do
    if [ -e "$font" ] && [ ! -e "$fonts/$(basename "$font")" ]; then ln -s "$font" "$fonts/"; fi
done

# The settings, in one registry import:
# - UseXIM=N: Wine 8 in a Thai locale crashes when a window with an input
#   context closes, unless the X input method is off.
# - Decorated=N: under Xvfb no window manager draws frames; Wine then draws
#   the Windows frame and caption itself, as the screenshot should show.
# - Thai letters in Garuda (fonts-tlwg-garuda-ttf), in place of both
#   fonts that the window asks for: "Microsoft Sans Serif", where Windows
#   finds Thai letters that a font lacks (Wine has no such font), and "MS
#   Sans Serif", the text area's font. With Loma, the Thai font of the Qt
#   window, Wine 8 leaves out the vowels below the letters (U+0E38, U+0E39).
#   The key box asks for "MS Sans Serif" in the Thai character set, which a
#   Thai locale's Wine maps to its bitmap font ssee874.fon, with no Thai
#   letters, whatever the substitutes say: a shown Thai key is boxes there.
settings=$(mktemp --suffix=.reg)
trap 'rm -f "$settings"' EXIT
cat > "$settings" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"UseXIM"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft Sans Serif"="Garuda"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Sans Serif"="Garuda"
REG
timeout 120 wine regedit /S "Z:${settings//\//\\}"
# Let the headless session end: a window opened while it lives would not show.
timeout 120 wineserver -w
echo "$version" > "$stamp"
