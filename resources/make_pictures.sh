#!/usr/bin/env bash
# Draws the background pictures 1000..1011 and the program icon with
# ImageMagick. Run once by hand; the PNG files are kept in the repository.
# Every picture is light and low in contrast so black text stays readable.
set -euo pipefail
cd "$(dirname "$0")/bitmaps"

# A vertical gradient with a few colours (small files).
gradient() {  # name width height top bottom [extra convert options...]
  local name=$1 w=$2 h=$3 top=$4 bottom=$5
  shift 5
  convert -size "${w}x${h}" "gradient:${top}-${bottom}" "$@" \
    -dither None -colors 48 -strip "PNG8:${name}.png"
}

gradient 1000 450 500 '#f4f8fd' '#d9e6f4'
gradient 1001 400 480 '#fdfaf0' '#efe4c8'
gradient 1002 450 500 '#f3faf1' '#d8ebd3' \
  \( -size 450x500 xc:none -stroke '#c9dfc3' -strokewidth 1 \
     -draw "path 'M 0,40 L 40,0 M 0,120 L 120,0 M 0,200 L 200,0 M 0,280 L 280,0 M 0,360 L 360,0 M 0,440 L 440,0 M 70,500 L 450,120 M 150,500 L 450,200 M 230,500 L 450,280 M 310,500 L 450,360 M 390,500 L 450,440'" \) \
  -composite
convert -size 380x420 radial-gradient:'#fbf8ff'-'#e4dcf2' -dither None -colors 48 -strip PNG8:1003.png
gradient 1004 300 400 '#fff7f0' '#f6dcc8'
convert -size 450x500 xc:'#f6f6f4' -fill none -stroke '#e2e2dc' \
  -draw "$(for x in $(seq 0 25 450); do printf 'line %d,0 %d,500 ' "$x" "$x"; done)" \
  -draw "$(for y in $(seq 0 25 500); do printf 'line 0,%d 450,%d ' "$y" "$y"; done)" \
  -dither None -colors 16 -strip PNG8:1005.png
gradient 1006 265 370 '#effaf6' '#d5eee4' \
  \( -size 265x370 pattern:horizontal2 -negate -fill '#e0f2ea' -opaque white -transparent black \) \
  -composite
gradient 1007 500 515 '#ffffff' '#cfe3f5'
convert -size 350x450 xc:'#f8f1e4' -fill '#ece0c8' \
  -draw "$(for y in $(seq 10 20 450); do for x in $(seq 10 20 350); do printf 'circle %d,%d %d,%d ' "$x" "$y" "$((x + 1))" "$y"; done; done)" \
  -dither None -colors 16 -strip PNG8:1008.png
convert -size 64x64 pattern:checkerboard -fill '#eef2f7' -opaque '#999999' -fill '#e2e8f0' -opaque '#666666' \
  -fill '#eef2f7' -opaque white -fill '#e2e8f0' -opaque black -dither None -colors 8 -strip PNG8:1009.png
convert -size 64x64 xc:'#f5f1fa' -stroke '#e6def0' -strokewidth 2 \
  -draw 'line 0,64 64,0 line -32,32 32,-32 line 32,96 96,32' -dither None -colors 8 -strip PNG8:1010.png
convert -size 64x64 xc:'#f3f8f3' -fill '#dde9dd' \
  -draw 'circle 16,16 19,16 circle 48,48 51,48' -dither None -colors 8 -strip PNG8:1011.png

# The program icon: a calendar page with a red band and a grid of days.
convert -size 64x64 xc:none -fill white -stroke '#4a4a4a' -strokewidth 2 \
  -draw 'roundrectangle 4,6 59,59 6,6' -fill '#c0392b' -stroke none \
  -draw 'roundrectangle 5,7 58,20 5,5 rectangle 5,14 58,20' -fill '#555555' \
  -draw "$(for y in 27 37 47; do for x in 12 22 32 42 52; do printf 'rectangle %d,%d %d,%d ' "$((x - 3))" "$y" "$((x + 3))" "$((y + 5))"; done; done)" \
  -fill '#c0392b' -draw 'rectangle 39,37 45,42' \
  -fill '#dddddd' -stroke '#4a4a4a' -strokewidth 1 -draw 'roundrectangle 16,2 21,11 2,2 roundrectangle 42,2 47,11 2,2' \
  -strip ../schedule.png
