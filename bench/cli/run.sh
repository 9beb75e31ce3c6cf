#!/usr/bin/env bash
# The command line's benchmarks against corvane-devserver on loopback, each
# beside curl in the same run: start to the first byte of the upload on the
# wire, one 50 MB file, and 1,000 small files; and what the hand-over to the
# window costs a plain `corvane`. Sign-in details live in a real Secret
# Service (GNOME Keyring in a private D-Bus session), as on a desktop: the
# session a run restores is part of what it costs. Builds the default preset first.
# Usage: bench/cli/run.sh [ROUNDS] [FILES] [FILE_BYTES]   (defaults 9, 1000, 20480)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target corvane corvane-window corvane-devserver >/dev/null
echo "command: bench/cli/run.sh $*"
echo "commit: $(git rev-parse --short HEAD)$(git diff --quiet HEAD || echo ' (with local changes)')"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "busiest processes: $(ps -eo comm --sort=-%cpu --no-headers | head -5 | paste -sd' ')"
exec tests/keychain/run-with-keyring.sh node "$root/bench/cli/command-line.mjs" "$root/build" "${1:-9}" "${2:-1000}" "${3:-20480}"
