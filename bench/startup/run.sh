#!/usr/bin/env bash
# Start-up benchmark: the app (build/corvane) beside a bare Qt WebEngine window
# (build/bare-webengine-window), alternated, under a private X server, against
# the development backend (build/corvane-devserver) and a real keyring in a
# private D-Bus session. Build first with the default preset.
# Usage: bench/startup/run.sh [RUNS]   (RUNS rounds after one warm-up; default 9)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build"
runs="${1:-9}"
for dir in "$here" "$root/tests/e2e"; do
  [ -d "$dir/node_modules" ] || (cd "$dir" && npm ci --no-audit --no-fund)
done

# What the figures depend on, so that two reports can be compared.
machine_state() {
  echo "when: $(date -u +%FT%TZ)"
  echo "load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
  echo "memory available: $(awk '/MemAvailable/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
  echo "busiest processes: $(ps -eo comm --sort=-%cpu --no-headers | head -5 | paste -sd' ')"
}
echo "command: bench/startup/run.sh $runs"
echo "commit: $(git -C "$root" rev-parse --short HEAD)$(git -C "$root" diff --quiet HEAD || echo ' (with local changes)')"
echo "kernel: $(uname -r); Qt WebEngine: $(dpkg-query -W -f='${Version}' libqt6webenginecore6 2>/dev/null || echo unknown)"
machine_state
cd "$here"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  node measure.mjs "$build/corvane" "$build/bare-webengine-window" "$build/corvane-devserver" "$runs"
echo "after the runs:"
machine_state
