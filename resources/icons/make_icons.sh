#!/bin/bash
# Redraws the shared icon pictures (committed as PNG) with ImageMagick: each is
# drawn 8 times larger and scaled down, for clean anti-aliased edges.
set -euo pipefail
cd "$(dirname "$0")"
S=8
draw() {  # name width height draw-commands...
  local name="$1" w="$2" h="$3"
  shift 3
  convert -size $((w * S))x$((h * S)) xc:none "$@" -filter Box -resize "${w}x${h}" \
    -depth 8 -define png:color-type=6 -strip "$name.png"
}

# Folder: back with a tab, front panel a shade lighter.
draw open_folder 24 24 \
  -fill '#D9962A' -draw "roundrectangle 16,40 96,72 10,10" \
  -draw "roundrectangle 16,56 176,176 12,12" \
  -fill '#F5B335' -draw "roundrectangle 16,80 176,176 12,12"

cancel() {  # name colour
  draw "$1" 16 16 -fill "$2" -draw "circle 64,64 64,4" \
    -stroke white -strokewidth 16 -draw "line 40,40 88,88" -draw "line 88,40 40,88"
}
cancel op_cancel_normal '#9E9E9E'
cancel op_cancel_over '#E04343'

dots() {  # name colour
  draw "$1" 6 24 -fill "$2" -draw "circle 24,40 24,20" -draw "circle 24,96 24,76" \
    -draw "circle 24,152 24,132"
}
dots three_dots '#FFFFFF'
dots three_dots2 '#5A5A5A'

gif() {  # name colour extra-commands...
  local name="$1" colour="$2"
  shift 2
  draw "$name" 32 32 -fill "$colour" -draw "roundrectangle 8,8 248,248 40,40" \
    -fill white -font DejaVu-Sans-Bold -pointsize 104 -gravity center -annotate +0+0 GIF \
    -gravity northwest "$@"
}
gif blue_gif_icon '#2F80ED'
gif gray_gif_icon '#8C8C8C'
gif gray_gif_aborted_icon '#8C8C8C' \
  -fill '#E04343' -stroke white -strokewidth 12 -draw "circle 196,196 196,140" \
  -stroke white -strokewidth 14 -draw "line 176,176 216,216" -draw "line 216,176 176,216"

# Notice window: an amber "!" badge for the caption, the line bullet, and the
# close cross (white on the dark caption; a red disc under the mouse).
draw inf_icon 32 32 -fill '#F5A623' -draw "circle 128,128 128,12" \
  -fill white -draw "roundrectangle 112,52 144,160 14,14" -draw "circle 128,196 128,178"
draw inf_bullet 8 8 -fill '#4D4D4D' -draw "circle 32,32 32,6"
draw inf_close_normal 16 16 \
  -stroke white -strokewidth 14 -draw "line 36,36 92,92" -draw "line 92,36 36,92"
draw inf_close_over 16 16 -fill '#E04343' -draw "circle 64,64 64,0" \
  -stroke white -strokewidth 14 -draw "line 40,40 88,88" -draw "line 88,40 40,88"

# Size and position dialog: a dashed selection with a corner arrow for its caption,
# and the clear-field cross (grey; white under the mouse).
draw size_move_icon 32 32 -fill none -stroke '#F5B335' -strokewidth 14 \
  -draw "stroke-dasharray 28 18 rectangle 24,24 184,184" \
  -stroke white -strokewidth 16 -draw "line 120,120 232,232" \
  -fill white -stroke none -draw "polygon 240,240 240,168 168,240"
clear() {  # name colour
  draw "$1" 19 19 -stroke "$2" -strokewidth 14 -draw "line 44,44 108,108" -draw "line 108,44 44,108"
}
clear clear_field '#8C8C8C'
clear clear_field_over '#E04343'

# Update notification: a yellow smiling face.
draw update_smile 75 75 -fill '#F7C531' -stroke '#E0A800' -strokewidth 16 \
  -draw "circle 300,300 300,16" -stroke none -fill '#5A4100' \
  -draw "ellipse 210,230 26,40 0,360" -draw "ellipse 390,230 26,40 0,360" \
  -fill none -stroke '#5A4100' -strokewidth 30 -draw "arc 150,200 450,460 25,155"

# Text dialog: the caption's badge, the style buttons, the text and background
# colour buttons (white on the dark tool bar).
draw text_entry_icon 32 32 -fill '#2F80ED' -draw "roundrectangle 8,8 248,248 40,40" \
  -fill white -font DejaVu-Sans-Bold -pointsize 176 -gravity center -annotate +0+8 T
letter() {  # name font letter extra-commands...
  local name="$1" font="$2" letter="$3"
  shift 3
  draw "$name" 16 16 -fill white -font "$font" -pointsize 112 -gravity center \
    -annotate +0+0 "$letter" -gravity northwest "$@"
}
letter text_bold DejaVu-Sans-Bold B
letter text_italic DejaVu-Serif-Italic I
letter text_underline DejaVu-Sans U -draw "rectangle 24,116 104,124"
letter text_strikeout DejaVu-Sans S -draw "rectangle 16,62 112,70"
letter text_color DejaVu-Sans-Bold A
draw text_background 16 16 -fill none -stroke white -strokewidth 10 \
  -draw "roundrectangle 12,20 116,108 14,14" -fill white -stroke none \
  -draw "roundrectangle 30,38 98,90 8,8"

# The editor's tool buttons: white on the dark tool box, one per tool, clear of the
# current tool's mark in the top right corner.
tool() {  # name draw-commands...
  local name="$1"
  shift
  draw "$name" 24 24 "$@"
}
tool tool_pointer -fill white -draw "polygon 60,18 60,158 92,128 114,174 138,163 116,118 160,118"
tool tool_marker -fill '#F5D90A' -draw "roundrectangle 20,154 172,176 6,6" \
  -draw "polygon 56,92 92,128 64,140 44,120" -fill white -draw "polygon 116,16 168,68 100,136 48,84"
tool tool_pen -fill white -draw "polygon 136,22 170,56 78,148 44,114" \
  -draw "polygon 36,122 70,156 22,170"
tool tool_line -stroke white -strokewidth 16 -draw "stroke-linecap round line 40,152 152,40"
tool tool_arrow -stroke white -strokewidth 16 -draw "stroke-linecap round line 40,152 124,68" \
  -stroke none -fill white -draw "polygon 166,26 158,106 86,34"
tool tool_text -fill white -draw "rectangle 34,26 158,54" -draw "rectangle 82,26 110,166" \
  -draw "rectangle 62,150 130,166"
tool tool_rectangle -fill none -stroke white -strokewidth 16 -draw "rectangle 32,48 160,144"
tool tool_fill_rectangle -fill white -draw "rectangle 24,40 168,152"
tool tool_ellipse -fill none -stroke white -strokewidth 16 -draw "ellipse 96,96 68,52 0,360"
tool tool_fill_ellipse -fill white -draw "ellipse 96,96 76,60 0,360"
# Cut-outs are drawn black without smoothing and made clear; the scaling smooths them.
tool tool_numbers -fill white -draw "circle 96,96 96,14" +antialias -fill black \
  -font DejaVu-Sans-Bold -pointsize 120 -gravity center -annotate +0+2 1 -gravity northwest \
  -transparent black
tool tool_save -stroke white -strokewidth 16 -draw "stroke-linecap round line 96,22 96,100" \
  -stroke none -fill white -draw "polygon 54,86 138,86 96,132" \
  -stroke white -strokewidth 14 -draw "line 28,116 28,171 line 21,164 171,164 line 164,171 164,116"
tool tool_settings -fill white -stroke white -strokewidth 32 -draw "line 96,12 96,180" \
  -draw "line 12,96 180,96" -draw "line 37,37 155,155" -draw "line 155,37 37,155" \
  -stroke none -draw "circle 96,96 96,30" +antialias -fill black -draw "circle 96,96 96,70" \
  -transparent black
tool tool_undo +antialias -fill none -stroke white -strokewidth 16 -draw "circle 116,116 116,72" \
  -stroke none -fill black -draw "rectangle 0,0 115,191" -fill white \
  -draw "rectangle 60,64 116,80 rectangle 52,152 116,168 polygon 20,72 68,30 68,114" -transparent black
# The corner of the tools whose right click offers more (marker widths, numbering).
draw tool_corner 10 10 -fill white -draw "polygon 80,8 80,80 8,80"

# The browser list's six icons: a badge in each browser's colour with its initial.
browser() {  # name colour letter
  draw "$1" 16 16 -fill "$2" -draw "circle 64,64 64,4" \
    -fill white -font DejaVu-Sans-Bold -pointsize 80 -gravity center -annotate +0+2 "$3"
}
browser browser_firefox '#E66000' F
browser browser_chrome '#2A9D47' C
browser browser_ie '#1E73BE' e
browser browser_opera '#CC1B2C' O
browser browser_safari '#1B8FD8' S
browser browser_yandex '#E8B000' Y
