#!/usr/bin/env bash
# Renders varnel.svg into the PNG sizes the desktop and the window use and
# into varnel.ico (16, 32, 48 and 256 pixels) for Windows builds.
# Needs ImageMagick 6 (Debian's imagemagick). The outputs are kept in git,
# so a build does not need ImageMagick; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"

convert_bin=/usr/bin/convert
for size in 16 32 48 64 128 256; do
  # Render large, then scale down: smoother edges at the small sizes.
  "$convert_bin" -background none -density 384 varnel.svg -resize "${size}x${size}" \
    -depth 8 -define png:exclude-chunks=date,time -strip "varnel-${size}.png"
done
"$convert_bin" varnel-16.png varnel-32.png varnel-48.png varnel-256.png -depth 8 varnel.ico
