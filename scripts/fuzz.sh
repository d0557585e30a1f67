#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer) and runs every fuzz target, or the
# ones named, for SECONDS seconds each (default 60), as many at once as there
# are processors (or BURN_JOBS). Each run starts from a scratch copy of fuzz/corpus/<target>/,
# so the repository is not written. A finding fails the script and leaves the
# input and the log in the scratch folder it names. fuzz/<target>.options, when present, holds further
# libFuzzer flags for that target, one a line (e.g. a larger -max_len).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
parallel=${BURN_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$parallel"

bin=$PWD/build/fuzz/bin
targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in "$bin"/fuzz_*; do targets+=("${exe##*/fuzz_}"); done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/burn-fuzz.XXXXXX")

# One target in its own scratch folder; its outcome lands in $work/result.
fuzz_one() {
  local t=$1 work=$scratch/$1 extra=()
  mkdir -p "$work/corpus"
  if [[ -d fuzz/corpus/$t ]]; then cp -R "fuzz/corpus/$t/." "$work/corpus/"; fi
  if [[ -f fuzz/$t.options ]]; then mapfile -t extra < "fuzz/$t.options"; fi
  if (cd "$work" && "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/" "${extra[@]}" corpus >log 2>&1); then
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "fuzz_$t: ${seconds} s, ${execs:-?} runs, no finding" > "$work/result"
  else
    echo "FINDING" > "$work/result"
  fi
}

# The targets run side by side, one per processor; results in the given order.
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  fuzz_one "$t" &
done
wait

failed=()
for t in "${targets[@]}"; do
  work=$scratch/$t
  if [[ "$(cat "$work/result" 2>/dev/null)" == fuzz_* ]]; then
    cat "$work/result"
  else
    echo "fuzz_$t: FINDING, see $work/log"
    tail -n 40 "$work/log" 2>/dev/null || true
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz targets with findings: ${failed[*]} (inputs in $scratch)"
  exit 1
fi
rm -rf "$scratch"
