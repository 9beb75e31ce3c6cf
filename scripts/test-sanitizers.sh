#!/usr/bin/env bash
# The C++ suites again under AddressSanitizer with UndefinedBehaviorSanitizer
# and under ThreadSanitizer (the core only: Qt is not built with it), after a
# short run of every fuzz target. Expects scripts/install-deps.sh to have run.
set -euo pipefail
cd "$(dirname "$0")/.."

for target in $(sed -En 's/^corvane_add_(decoder_)?fuzzer\(([a-z_]+).*/\2/p' bench/fuzz/CMakeLists.txt); do
  bench/fuzz/run-fuzzer.sh "$target" 10
done
for preset in asan tsan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
