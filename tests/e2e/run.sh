#!/usr/bin/env bash
# Runs the end-to-end tests: the built app (build/corvane) under a private X
# server, driven over the DevTools protocol. Build first with the default preset.
#   tests/e2e/run.sh            the shell's tests
#   tests/e2e/run.sh journeys   a person's whole journey against corvane-devserver
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
suite=${1:-tests}
[ -d node_modules ] || npm ci --no-audit --no-fund
exec xvfb-run -a -s "-screen 0 1280x1024x24" node --test "$suite"/*.test.js
