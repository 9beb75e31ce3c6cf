#!/usr/bin/env bash
# Builds the core, corvane-headless, corvane-devserver and their tests with
# clang 16 and libc++ (the toolchain family macOS uses, with the portable
# forms of the system calls that differ), then runs those tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset libcxx
cmake --build --preset libcxx
ctest --preset libcxx
