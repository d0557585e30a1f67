#!/usr/bin/env bash
# Builds with the address and undefined-behaviour sanitizers and runs every
# test; then builds with ThreadSanitizer and runs the threaded suites.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# Only the suites named *Concurrency exercise threads; run those under TSan.
ctest --test-dir build/tsan -R 'Concurrency\.' -j "$jobs" --output-on-failure --no-tests=ignore
