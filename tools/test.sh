#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks formatting and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/setup-deps.sh
tools/check-format.sh
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan
jobs="$(nproc)"
ctest --preset asan-ubsan -j "$jobs"
