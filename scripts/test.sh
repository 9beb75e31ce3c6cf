#!/usr/bin/env bash
# Builds everything and runs every test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
(cd page && npm ci --no-audit --no-fund && npm test)
tests/e2e/run.sh
tests/e2e/run.sh journeys
# A short seeded soak of the real app against the backend with chaos: three
# fixed seeds, under two minutes in all (see README.md, the soak).
for seed in 1 2 3; do tests/soak/run.sh --files 16 --kills 2 --seed "$seed" --accounts 2; done
