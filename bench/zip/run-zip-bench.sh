#!/usr/bin/env bash
# Times unpacking a ~200 MB archive of mixed files with the app's extractor
# beside `bsdtar -xf` of the same archive, and measures both tools' peak
# memory on that archive and on one a quarter of its size (the extractor's
# peak should not grow with the archive).
#   bench/zip/run-zip-bench.sh [BUILD_DIR]     (default: build, the default preset)
# Nothing is kept: the archives and unpacked files live in a temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
driver="$build/zip_extract_bench"
[ -x "$driver" ] || { echo "build $driver first: cmake --build --preset default" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mixed contents: compressible text, incompressible binaries, many small files.
make_files() {  # folder, scale (1 = ~200 MB)
  local folder=$1 scale=$2
  mkdir -p "$folder/text" "$folder/media" "$folder/small"
  for i in $(seq 1 $((40 / scale))); do
    seq $((i * 1000000)) $((i * 1000000 + 290000)) > "$folder/text/log-$i.txt"
  done
  for i in $(seq 1 $((20 / scale))); do
    head -c 4000000 /dev/urandom > "$folder/media/photo-$i.jpg"
  done
  for i in $(seq 1 $((2000 / scale))); do
    head -c 20000 /dev/urandom | base64 > "$folder/small/note-$i.md"
  done
}

make_archive() {  # name, scale
  make_files "$work/src-$1" "$2"
  (cd "$work/src-$1" && 7zz a -tzip -mm=Deflate -mx=5 "$work/$1.zip" . >/dev/null)
  rm -rf "$work/src-$1"
  echo "$1.zip: $(du -m "$work/$1.zip" | cut -f1) MB packed, $(unzip_size "$work/$1.zip") MB unpacked"
}

unzip_size() { bsdtar -tvf "$1" | awk '{ s += $5 } END { printf "%d", s / 1048576 }'; }

make_archive large 1
make_archive quarter 4
out="$work/out"

hyperfine --warmup 1 --runs 5 --export-csv "$work/times.csv" \
  --prepare "rm -rf '$out' && mkdir -p '$out/corvane' '$out/bsdtar'" \
  -n corvane "TMPDIR='$out/corvane' '$driver' '$work/large.zip'" \
  -n bsdtar "bsdtar -xf '$work/large.zip' -C '$out/bsdtar'"
awk -F, 'NR > 1 { mean[$1] = $2 } END { printf "wall-time ratio corvane/bsdtar: %.3f\n", mean["corvane"] / mean["bsdtar"] }' \
  "$work/times.csv"

peak_rss() {  # command...
  rm -rf "$out" && mkdir -p "$out/corvane" "$out/bsdtar"
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
for archive in quarter large; do
  corvane=$(TMPDIR="$out/corvane" peak_rss "$driver" "$work/$archive.zip")
  bsdtar=$(peak_rss bsdtar -xf "$work/$archive.zip" -C "$out/bsdtar")
  echo "peak RSS on $archive.zip: corvane ${corvane} KiB, bsdtar ${bsdtar} KiB"
done
