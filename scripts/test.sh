#!/usr/bin/env bash
# Builds with the address and undefined-behaviour sanitizers and runs every
# test; builds the test programs labelled "threaded" under ThreadSanitizer and
# runs them; then builds the fuzz targets with clang and runs each briefly so
# that they keep building and working. Warnings are errors in all three builds.
# Last, the README's build and install in a fresh copy of the tree, and its
# offline commands and simulated-board recipe in a fresh tool folder
# (scripts/readme-install-flow.sh).
# Every step runs as many jobs as there are processors, or BURN_JOBS; the
# last one has them in CMAKE_BUILD_PARALLEL_LEVEL, which every build it
# starts inherits.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BURN_JOBS:-$(nproc)}

# The benchmarks are built too, so that they keep building; they are not run.
cmake --preset asan -DBURN_BENCH=ON >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset tsan >/dev/null
# Only the threaded test programs, and the programs they run, are built here.
mapfile -t threaded < <(ctest --preset tsan -N -L threaded |
  sed -n 's/^ *Test *#[0-9]*: \([A-Za-z]*_tests\)\(_shard[0-9]*\)\{0,1\}$/\1/p' | sort -u)
cmake --build --preset tsan -j "$jobs" --target "${threaded[@]}"
ctest --preset tsan -j "$jobs" -L threaded

bash scripts/fuzz.sh 5

CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash scripts/readme-install-flow.sh
