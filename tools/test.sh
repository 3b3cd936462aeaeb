#!/usr/bin/env bash
# Installs what is missing, checks formatting and the library graph, builds the game and its
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test but the long
# rides and stress runs (label "slow": minutes under the sanitizers); then builds the optimised
# tree (what tools/play.sh starts, the tools and the benchmarks) and runs the scenarios and the
# slow runs there, since optimisation brings warnings and timing of its own.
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

# The unit tests ran above under the sanitizers; building them again at -O3 would nearly
# double the time. The optimised pass builds everything else and runs what optimisation can
# change: every scenario (the physics rides among them) and the stress runs.
cmake --preset release >/dev/null
python3 tools/check-deps.py build/release
cmake --build --preset release --target app/all engine/all game/all tools/mapgen/all bench/all \
  game_ragdoll_stress_tests mapgen_tests
ctest --preset release -j "$jobs" -L "scenario|slow"
