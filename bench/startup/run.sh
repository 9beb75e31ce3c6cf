#!/usr/bin/env bash
# Start-up benchmark: the app (build/corvane) beside a bare Qt WebEngine window
# (build/bare-webengine-window), under a private X server. Build first with the
# default preset. Usage: bench/startup/run.sh [RUNS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$here/../.." && pwd)/build"
cd "$here"
[ -d node_modules ] || npm ci --no-audit --no-fund
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  node measure.mjs "$build/corvane" "$build/bare-webengine-window" "${1:-5}"
