#!/usr/bin/env bash
# Builds with the address and undefined-behaviour sanitizers and runs every
# test; then builds under ThreadSanitizer the test programs that hold threaded
# suites (named *Concurrency) and runs those suites.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

mapfile -t threaded < <(grep -l 'Concurrency' -- */tests/*.cpp */*/tests/*.cpp 2>/dev/null \
                        | sed -E 's#/tests/.*##; s#.*/##' | sort -u)
if ((${#threaded[@]})); then
  cmake --preset tsan >/dev/null
  targets=()
  for t in "${threaded[@]}"; do targets+=(--target "${t}_tests"); done
  cmake --build --preset tsan -j "$jobs" "${targets[@]}"
  pass=0 fail=0
  for t in "${threaded[@]}"; do
    if TSAN_OPTIONS="halt_on_error=1" "build/tsan/bin/${t}_tests" --gtest_filter='*Concurrency*' --gtest_brief=1; then
      pass=$((pass + 1))
    else
      echo "ThreadSanitizer run failed: ${t}_tests"; fail=$((fail + 1))
    fi
  done
  echo "ThreadSanitizer: ${pass} passed, ${fail} failed"
  ((fail == 0))
fi
