#!/usr/bin/env bash
# Builds the ZIP extraction fuzzer in build-fuzz/ and runs it for SECONDS
# (default 60) on one core, starting from the committed test archives.
# A crash or an escape leaves its input in build-fuzz/zip-findings/.
#   bench/fuzz/run-zip-fuzzer.sh 1800      # a long run
#   bench/fuzz/run-zip-fuzzer.sh 10        # the CI smoke run
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target zip_extract_fuzzer -j2

corpus="$build/zip-corpus"
findings="$build/zip-findings"
mkdir -p "$corpus" "$findings"
cp -n "$root"/tests/fixtures/zip/*.zip "$corpus"/ 2>/dev/null || true

# ASan's leak check is left on; libFuzzer's own -rss_limit_mb guards memory.
exec "$build/zip_extract_fuzzer" "$corpus" \
  -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" -print_final_stats=1
