#!/usr/bin/env bash
# Aggregate throughput of many lines: burns the same image set onto 1, 8 and
# 32 simulated boards at once, each pacing its bytes at the line's baud rate
# (10 bits a byte; the agent baud rate once the agent runs), through the
# host program linehost (one thread per line, status polls beside them).
# Prints each run's aggregate bytes per second and its ratio to N times the
# single-line figure, all measured in this one run.
#
# Usage: bench/lines_throughput.sh [--baud RATE] [--extreset] [bin folder] [system KiB] [line counts...]
#   --baud      the agent baud rate the lines burn at (default 1500000)
#   --extreset  each line resets its board with the external reset command
#               (SimBoard/tools/externreset.sh, given the line's port), as a
#               production line wires it; default: no reset
#   bin folder  holds linehost, simboard and the libraries; default: the
#               default preset's build in this tree, built here when missing
#   system KiB  size of the system image body (default 512)
#   line counts default: 1 8 32
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
baud=1500000
reset=dummy
while [[ ${1:-} == --* ]]; do
  case $1 in
  --baud)
    [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "--baud needs a rate in baud" >&2; exit 2; }
    baud=$2
    shift 2 ;;
  --extreset)
    reset="/bin/sh $repo/SimBoard/tools/externreset.sh"
    shift ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
bin=${1:-}
kib=${2:-512}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(1 8 32)

if [[ -z $bin ]]; then
  bin=$repo/build/default/bin
  if [[ ! -x $bin/linehost || ! -x $bin/simboard ]]; then
    (cd "$repo" && cmake --preset default >/dev/null && cmake --build --preset default --target linehost simboard -j3)
  fi
fi
bin=$(cd "$bin" && pwd)
for p in linehost simboard; do
  [[ -x $bin/$p ]] || { echo "no $p program in $bin" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lines-bench.XXXXXX")
# The keep-work switch: KEEP=1 leaves the folder (logs, board logs) behind.
boards=()
stop_boards() {
  for pid in "${boards[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${boards[@]}"; do wait "$pid" 2>/dev/null || true; done
  boards=()
}
trap 'stop_boards; [[ ${KEEP:-0} == 1 ]] || rm -rf "$work"' EXIT

# The tool folder: product manager file, agent and image bodies; the
# configuration is written per run with the boards' ports.
tool=$work/tool
mkdir -p "$tool"
printf '{"product_sets": []}\n' > "$tool/PRMgrCfg.json"
head -c 4096 /dev/urandom > "$tool/agentboot.bin"
head -c 16384 /dev/urandom > "$tool/bootloader.bin"
head -c "$((kib * 1024))" /dev/urandom > "$tool/system.bin"
config() { # lines...
  printf '[config]\nlinenum = 32\nagbaud = %s\n' "$baud"
  printf '%s\n' "$@"
  ap_images_config | sed "s|^externreset = dummy\$|externreset = $reset|"
}

# One run: n paced boards, one configuration naming their ports, linehost.
# Prints the aggregate bytes per second.
run() {
  local n=$1 lines=() i
  for ((i = 0; i < n; i++)); do
    "$bin/simboard" --link "$work/board$i" --log "$work/board$i.jsonl" --pace >/dev/null 2>&1 &
    boards+=($!)
    lines+=("line_${i}_com = $work/board$i")
  done
  for ((i = 0; i < n; i++)); do
    for _ in $(seq 200); do [[ -L $work/board$i ]] && break; sleep 0.05; done
  done
  config "${lines[@]}" > "$tool/config.ini"
  local out
  out=$(cd "$tool" && "$bin/linehost" --cfgfile "$tool/config.ini" --lines "$n" \
          --tooldir "$tool" --log "$work/linehost$n.log" --poll-ms 50) || {
    echo "$out" | tail -n "$((n + 2))" >&2
    echo "linehost failed with $n lines (log: $work/linehost$n.log)" >&2
    stop_boards
    exit 1
  }
  stop_boards
  echo "$out" | sed -n 's/^aggregate: .* \([0-9]*\) bytes\/s$/\1/p'
}

echo "agent baud rate $baud, board reset: $reset"
echo "lines   aggregate B/s   ratio to N x single line"
single=
for n in "${counts[@]}"; do
  # run is a subshell: it stops its own boards.
  agg=$(run "$n")
  if [[ -z $single ]]; then
    if [[ $n == 1 ]]; then single=$agg; else single=$(run 1); fi
  fi
  awk -v n="$n" -v a="$agg" -v s="$single" 'BEGIN { printf "%5d   %13.0f   %.3f\n", n, a, a / (n * s) }'
done
