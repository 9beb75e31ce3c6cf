#!/usr/bin/env bash
# Cost of emitting one log event from 1 and 4 threads while the disk takes
# 2 ms per write, and while the queue is full, beside a caller that writes
# synchronously. Usage: bench/log/run.sh   (builds the default preset first)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target corvane_log_bench >/dev/null
exec build/corvane_log_bench --benchmark_counters_tabular=true "$@"
