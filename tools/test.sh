#!/usr/bin/env bash
# Installs what is missing, checks formatting and the library graph, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test but the long rides and
# stress runs (label "slow": minutes under the sanitizers); then builds the optimised tree
# (what tools/play.sh starts) and runs every test there, since optimisation brings warnings
# and timing of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

tools/setup-deps.sh
tools/check-format.sh

cmake --preset asan-ubsan >/dev/null
python3 tools/check-deps.py build/asan-ubsan
cmake --build --preset asan-ubsan
ctest --preset asan-ubsan -j "$jobs" -LE slow

cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j "$jobs"
