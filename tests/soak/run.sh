#!/usr/bin/env bash
# Runs the randomized soak of the real app (build/corvane) against the
# development backend with chaos (build/corvane-devserver), under a private X
# server. Build first with the default preset.
#   tests/soak/run.sh --files N --kills K --seed S [--accounts 2] [--rate R] [--verbose]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The soak drives the app with the end-to-end tests' helpers and packages.
[ -d "$here/../e2e/node_modules" ] || (cd "$here/../e2e" && npm ci --no-audit --no-fund)
exec xvfb-run -a -s "-screen 0 1280x1024x24" node "$here/soak.js" "$@"
