#!/usr/bin/env bash
# Builds with the address and undefined-behaviour sanitizers and runs every
# test; builds under ThreadSanitizer and runs the test programs labelled
# "threaded"; then builds the fuzz targets with clang and runs each briefly so
# that they keep building and working. Warnings are errors in all three builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs" -L threaded

bash scripts/fuzz.sh 5
