#!/bin/bash
# Redraws the program icon (committed as quenvarlix.ico) with ImageMagick: a
# rounded tile with the corners of a selection frame and a lens, drawn large and
# scaled down to each size the icon holds, for clean anti-aliased edges.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# corners <inset> <length> <thickness>: the four L-shaped corners as rectangles.
corners() {
  local a=$1 l=$2 t=$3 b=$((1023 - $1))
  echo "rectangle $a,$a $((a + l)),$((a + t)) rectangle $a,$a $((a + t)),$((a + l))" \
    "rectangle $((b - l)),$a $b,$((a + t)) rectangle $((b - t)),$a $b,$((a + l))" \
    "rectangle $a,$((b - t)) $((a + l)),$b rectangle $a,$((b - l)) $((a + t)),$b" \
    "rectangle $((b - l)),$((b - t)) $b,$b rectangle $((b - t)),$((b - l)) $b,$b"
}

tile() {  # radius output
  convert -size 1024x1024 gradient:'#3B7BF0-#6A3FD8' -alpha set \
    \( -size 1024x1024 xc:none -fill white -draw "roundrectangle 0,0 1023,1023 $1,$1" \) \
    -compose DstIn -composite "$2"
}

# 256 and 48: the full picture, a lens with its highlight.
tile 200 "$tmp/tile.png"
convert "$tmp/tile.png" -fill white -draw "$(corners 200 190 64)" \
  -draw "circle 512,512 512,330" -fill '#4F5FE6' -draw "circle 512,512 512,392" \
  -fill white -draw "circle 462,462 462,426" "$tmp/master.png"
# 32 and 16: fewer, thicker shapes, or the frame turns to mush.
tile 170 "$tmp/tile.png"
convert "$tmp/tile.png" -fill white -draw "$(corners 150 260 120)" \
  -draw "circle 512,512 512,352" "$tmp/small.png"

for size in 256 48; do
  convert "$tmp/master.png" -filter Lanczos -resize ${size}x${size} -depth 8 \
    -define png:color-type=6 "$tmp/$size.png"
done
for size in 32 16; do
  convert "$tmp/small.png" -filter Lanczos -resize ${size}x${size} -depth 8 \
    -define png:color-type=6 "$tmp/$size.png"
done
# 16, 32 and 48 as bitmaps (what older shells read), 256 as PNG.
convert "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/256.png" quenvarlix.ico
