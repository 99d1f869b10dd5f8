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
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init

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
# - "Microsoft Sans Serif", where Windows finds Thai letters that a font
#   lacks: Wine has no such font, so the Thai font of the set-up (Loma,
#   fonts-tlwg-loma-otf) stands in, or Thai would show as empty boxes.
settings=$(mktemp --suffix=.reg)
trap 'rm -f "$settings"' EXIT
cat > "$settings" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"UseXIM"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Microsoft Sans Serif"="Loma"
REG
wine regedit /S "Z:${settings//\//\\}"
# Let the headless session end: a window opened while it lives would not show.
wineserver -w
echo "$version" > "$stamp"
