#!/bin/bash
# Redraws the splash screen's pictures (committed as PNG) with ImageMagick. Each is
# drawn 4 times larger and scaled down, for clean anti-aliased edges; the colours
# are straight (not premultiplied) alpha, as PNG keeps them.
set -euo pipefail
cd "$(dirname "$0")"
S=4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shrink() {  # big-file width height name
  convert "$1" -filter Box -resize "$2x$3" -depth 8 -define png:color-type=6 -strip "$4.png"
}

# Background, 600x324: a soft shadow (cut to nothing at the window's edges, so
# that they are click-through and never drawn), then a rounded tile with a diagonal gradient,
# a faint selection frame with a lens on the right and a thin rule under the
# title.
W=$((600 * S)) H=$((324 * S))
convert -size ${W}x${H} xc:none -fill 'rgba(0,0,0,0.55)' \
  -draw "roundrectangle $((8 * S)),$((10 * S)) $((594 * S)),$((320 * S)) $((18 * S)),$((18 * S))" \
  -blur 0x$((5 * S)) -channel A -level 3%,100% +channel "$tmp/shadow.png"
convert -size ${W}x${H} -define gradient:angle=115 gradient:'#1D3A78-#4A2C86' -alpha set \
  \( -size ${W}x${H} xc:none -fill white \
     -draw "roundrectangle $((6 * S)),$((6 * S)) $((592 * S)),$((314 * S)) $((16 * S)),$((16 * S))" \) \
  -compose DstIn -composite "$tmp/tile.png"
frame() {  # x0 y0 x1 y1 length thickness: four L-shaped corners, no overlaps
  local a=$1 b=$2 c=$3 d=$4 l=$5 t=$6
  echo "rectangle $a,$b $((a + l)),$((b + t - 1)) rectangle $a,$((b + t)) $((a + t - 1)),$((b + l))" \
    "rectangle $((c - l)),$b $c,$((b + t - 1)) rectangle $((c - t + 1)),$((b + t)) $c,$((b + l))" \
    "rectangle $a,$((d - t + 1)) $((a + l)),$d rectangle $a,$((d - l)) $((a + t - 1)),$((d - t))" \
    "rectangle $((c - l)),$((d - t + 1)) $c,$d rectangle $((c - t + 1)),$((d - l)) $c,$((d - t))"
}
convert "$tmp/shadow.png" "$tmp/tile.png" -compose Over -composite \
  -fill 'rgba(255,255,255,0.16)' -draw "$(frame $((370 * S)) $((52 * S)) $((560 * S)) $((242 * S)) $((46 * S)) $((9 * S)))" \
  -fill 'rgba(255,255,255,0.20)' -draw "circle $((465 * S)),$((147 * S)) $((465 * S)),$((99 * S))" \
  -fill 'rgba(29,58,120,0.55)' -draw "circle $((465 * S)),$((147 * S)) $((465 * S)),$((113 * S))" \
  -fill 'rgba(255,255,255,0.30)' -draw "circle $((452 * S)),$((134 * S)) $((452 * S)),$((126 * S))" \
  -fill 'rgba(255,255,255,0.25)' -draw "rectangle $((18 * S)),$((128 * S)) $((330 * S)),$((128 * S + S - 1))" \
  "$tmp/base.png"
shrink "$tmp/base.png" 600 324 splash_base

# Product name, 230x40: the name in white with a blue accent on its first letter.
convert -size $((230 * S))x$((40 * S)) xc:none -font DejaVu-Sans-Bold -pointsize $((30 * S)) \
  -fill '#8FB8FF' -annotate +$((10 * S))+$((32 * S)) 'Q' \
  -fill white -annotate +$((35 * S))+$((32 * S)) 'uenvarlix' "$tmp/cap.png"
shrink "$tmp/cap.png" 230 40 splash_caption

# Company mark, 45x30: three overlapping discs.
convert -size $((45 * S))x$((30 * S)) xc:none \
  -fill 'rgba(255,180,60,0.95)' -draw "circle $((12 * S)),$((15 * S)) $((12 * S)),$((4 * S))" \
  -fill 'rgba(60,210,200,0.90)' -draw "circle $((22 * S)),$((15 * S)) $((22 * S)),$((4 * S))" \
  -fill 'rgba(240,90,140,0.90)' -draw "circle $((32 * S)),$((15 * S)) $((32 * S)),$((4 * S))" \
  "$tmp/logo.png"
shrink "$tmp/logo.png" 45 30 splash_logo
