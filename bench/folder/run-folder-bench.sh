#!/usr/bin/env bash
# Times expanding a dropped folder of 10,000 small files with the app's
# expand_upload_paths (bench/folder/folder_expand_bench, on the worker pool)
# beside `find FOLDER -type f | sort` of the same folder. The two run in
# turn, RUNS times each (default 11), after one warm-up each; the medians and
# their ratio are printed.
#   bench/folder/run-folder-bench.sh [BUILD_DIR] [RUNS]   (default: build, 11)
# Nothing is kept: the folder lives in a temporary directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-11}
driver="$build/folder_expand_bench"
[ -x "$driver" ] || { echo "build $driver first: cmake --build --preset default" >&2; exit 1; }
export LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/project"

# 10,000 files of a few hundred bytes in 100 folders two levels deep, of the
# kinds people keep: notes, tables, pages.
for group in $(seq -w 0 9); do
  for part in $(seq -w 0 9); do
    mkdir -p "$folder/group-$group/part-$part"
    (cd "$folder/group-$group/part-$part" && for i in $(seq -w 0 99); do
      case $((10#$i % 3)) in
        0) echo "note $group-$part-$i: the quick brown fox jumps over the lazy dog" > "note-$i.md" ;;
        1) printf 'id,value\n%s,%s\n' "$i" "$group$part" > "table-$i.csv" ;;
        2) echo "<p>page $group-$part-$i</p>" > "page-$i.html" ;;
      esac
    done)
  done
done

corvane() { "$driver" "$folder"; }
reference() { find "$folder" -type f | sort; }

expanded=$(corvane | wc -l)
listed=$(reference | wc -l)
[ "$expanded" -eq 10000 ] && [ "$listed" -eq 10000 ] || { echo "expected 10000 files, got $expanded and $listed" >&2; exit 1; }

milliseconds() {  # command...
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  awk -v start="$start" -v end="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", (end - start) * 1000 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

milliseconds corvane > /dev/null
milliseconds reference > /dev/null
: > "$work/corvane.ms"
: > "$work/reference.ms"
for _ in $(seq 1 "$runs"); do
  milliseconds corvane >> "$work/corvane.ms"
  milliseconds reference >> "$work/reference.ms"
done
ours=$(median < "$work/corvane.ms")
theirs=$(median < "$work/reference.ms")
echo "10,000 files, $runs runs each, alternated"
echo "  $driver FOLDER: median ${ours} ms   (runs: $(paste -sd' ' "$work/corvane.ms"))"
echo "  find FOLDER -type f | sort: median ${theirs} ms   (runs: $(paste -sd' ' "$work/reference.ms"))"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "  ratio corvane/find+sort: %.2f\n", a / b }'
