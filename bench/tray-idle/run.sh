#!/usr/bin/env bash
# The app at rest with two watched folders, window shown and then hidden in
# the tray: wake-ups per second and resident memory over the same stretch,
# under a private X server, against the development backend and a real
# keyring in a private D-Bus session. Build first with the default preset,
# and run it on an otherwise quiet machine.
# Usage: bench/tray-idle/run.sh [MINUTES]   (each stretch; default 10)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build"
minutes="${1:-10}"
[ -d "$root/tests/e2e/node_modules" ] || (cd "$root/tests/e2e" && npm ci --no-audit --no-fund)

echo "command: bench/tray-idle/run.sh $minutes"
echo "commit: $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD || echo ' (with local changes)')"
echo "when: $(date -u +%FT%TZ); load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
cd "$here"
xvfb-run -a -s "-screen 0 1280x1024x24" node measure.mjs "$build/corvane" "$build/corvane-devserver" "$minutes"
echo "after: load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
