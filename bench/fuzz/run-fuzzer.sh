#!/usr/bin/env bash
# Builds one fuzz target in build-fuzz/ and runs it for SECONDS (default 60)
# on one core, starting from its seed inputs. A crash, an escape or a broken
# invariant leaves its input in build-fuzz/<target>-findings/.
#   bench/fuzz/run-fuzzer.sh zip_extract_fuzzer 1800      # a long run
#   bench/fuzz/run-fuzzer.sh opened_file_url_fuzzer 10    # a smoke run
set -euo pipefail
target=${1:?fuzz target, e.g. zip_extract_fuzzer}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"

# -O1 with line tables, in unity batches: findings still name file and line,
# and the core compiles in far less time than at -O2 with full debug
# information, file by file. GCC 12, inlining asio's coroutine frames across
# a unity batch at -O1, takes asio's own frame allocation and release for a
# mismatched new and delete; that report is false, so it is off here.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-mismatched-new-delete" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_SHELL=OFF \
  -DCORVANE_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target "$target" -j2

corpus="$build/$target-corpus"
findings="$build/$target-findings"
mkdir -p "$corpus" "$findings"
seeds="$root/bench/fuzz/seeds/$target"
[ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
[ "$target" != zip_extract_fuzzer ] || cp -n "$root"/tests/fixtures/zip/*.zip "$corpus"/ 2>/dev/null || true

# ASan's leak check is left on; libFuzzer's own -rss_limit_mb guards memory.
exec "$build/$target" "$corpus" \
  -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1
