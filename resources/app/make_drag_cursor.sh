#!/bin/bash
# Redraws the drag-copy cursor (committed as drag_copy.cur) with ImageMagick: the
# arrow with a small box holding a plus below its right, drawn 8 times larger and
# scaled down; the hot spot is the arrow's tip.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none -fill white -stroke black -strokewidth 12 \
  -draw "polygon 10,8 10,176 54,136 84,200 116,186 86,124 144,124" \
  -strokewidth 10 -draw "rectangle 140,156 228,244" \
  -stroke none -fill black -draw "rectangle 176,172 192,228 rectangle 156,192 212,208" \
  -filter Box -resize 32x32 -depth 8 -define png:color-type=6 "$tmp/cursor.png"
convert "$tmp/cursor.png" -define icon:auto-resize=32 "$tmp/cursor.ico"
# An icon file becomes a cursor file by its type and the hot spot in place of the
# entry's planes and bit count: type 2, hot spot (1, 1).
python3 - "$tmp/cursor.ico" drag_copy.cur <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
assert struct.unpack_from("<HHH", data, 0) == (0, 1, 1), "one image expected"
struct.pack_into("<H", data, 2, 2)
struct.pack_into("<HH", data, 10, 1, 1)
open(sys.argv[2], "wb").write(data)
PY
