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
