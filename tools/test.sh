#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test; then checks that the optimised game (what
# tools/play.sh starts) builds too, since optimisation brings warnings of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/setup-deps.sh
tools/check-format.sh
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan
jobs="$(nproc)"
ctest --preset asan-ubsan -j "$jobs"

cmake --preset release >/dev/null
cmake --build --preset release --target openmoto
