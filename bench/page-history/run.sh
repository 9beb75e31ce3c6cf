#!/usr/bin/env bash
# The history view with a record of 10,000 entries (see measure.mjs):
# headless Chromium, the page's own files, the page-batch bench's bridge
# that answers at once. Prints the time to open the view and the longest
# main-thread task while it opens and while its list is scrolled, as the
# median and the maximum of RUNS runs.
#
# Usage: bench/page-history/run.sh [RUNS] [--entries N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

runs=9
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then runs="$1"; shift; fi

[ -d "$root/page/node_modules" ] || (cd "$root/page" && npm ci --no-audit --no-fund)
echo "command: $0 $runs $*"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(/usr/bin/chromium --version 2>/dev/null || echo chromium)"
node "$here/measure.mjs" --runs "$runs" "$@"
