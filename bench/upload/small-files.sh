#!/usr/bin/env bash
# Per-file cost of many small uploads: corvane-headless beside one curl process
# reusing its connection, both against corvane-devserver on loopback.
# Usage: bench/upload/small-files.sh [ROUNDS] [FILES] [FILE_BYTES]   (builds the default preset first)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target corvane-headless corvane-devserver >/dev/null
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
exec node bench/upload/small-files.mjs "$root/build" "${1:-9}" "${2:-1000}" "${3:-20480}"
