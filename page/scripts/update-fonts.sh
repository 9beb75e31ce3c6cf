#!/bin/sh
# Copies the three Figtree weights the page uses out of node_modules, so that
# building the application never needs npm. Run after `npm ci` when the
# @fontsource/figtree version in package.json changes, then commit the result.
set -eu
page_dir=$(cd "$(dirname "$0")/.." && pwd)
source_dir="$page_dir/node_modules/@fontsource/figtree"
target_dir="$page_dir/assets/fonts"

if [ ! -d "$source_dir" ]; then
  echo "update-fonts: $source_dir is missing; run npm ci first" >&2
  exit 1
fi

mkdir -p "$target_dir"
for weight in 400 500 600; do
  cp "$source_dir/files/figtree-latin-$weight-normal.woff2" "$target_dir/figtree-$weight.woff2"
done
cp "$source_dir/LICENSE" "$target_dir/OFL.txt"
echo "update-fonts: copied Figtree 400, 500, 600 and its licence into $target_dir"
