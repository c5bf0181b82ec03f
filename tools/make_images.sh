#!/bin/sh
# Redraws all embedded pictures into shell/resources/images.
# Needs Qt 5 development files, CMake and ImageMagick (convert) for the ICO files.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-"$root/build-make-images"}
images="$root/shell/resources/images"
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

cmake -S "$root/tools/make_images" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target make_images -j4 >/dev/null
QT_QPA_PLATFORM=offscreen "$build/make_images" "$images" "$frames"

# ICO files: the program's icon in nine sizes, the logo as one 256 x 141 picture
convert "$frames"/icons_*.png "$images/icons.ico"
convert "$frames/logo_oxt_ico.png" "$images/logo_oxt.ico"
cp "$images/logo_oxt.ico" "$images/logo_oxt_icons.ico"

echo "pictures written to $images"
