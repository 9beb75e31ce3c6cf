#!/usr/bin/env bash
# The page's cost in large batches (see measure.mjs): headless Chromium, the
# page's own files, a bridge that answers at once, each batch dropped on the
# window. Prints page time per file, the longest main-thread task and memory
# at the end of the largest batch, as medians of RUNS alternated runs.
#
# Usage: bench/page-batch/run.sh [RUNS] [--reference GIT-REVISION] [--sizes 100,400,...]
#   --reference also measures the page of that revision beside this one, run
#   for run, for the sizes up to --reference-max (400 unless given: an earlier
#   page may take minutes for a larger batch).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
command_line="$0 $*"

runs=9
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then runs="$1"; shift; fi
args=(--runs "$runs")
scratch=""
trap '[ -z "$scratch" ] || rm -rf "$scratch"' EXIT
while [ $# -gt 0 ]; do
  case "$1" in
    --reference)
      scratch="$(mktemp -d)"
      git -C "$root" archive "$2" page | tar -x -C "$scratch"
      args+=(--reference "$scratch/page")
      shift 2
      ;;
    *)
      args+=("$1")
      shift
      ;;
  esac
done

[ -d "$root/page/node_modules" ] || (cd "$root/page" && npm ci --no-audit --no-fund)
echo "command: $command_line"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(/usr/bin/chromium --version 2>/dev/null || echo chromium)"
node "$here/measure.mjs" "${args[@]}"
