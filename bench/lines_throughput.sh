#!/usr/bin/env bash
# Aggregate throughput of many lines: burns the same image set onto 1, 8 and
# 32 simulated boards at once, each pacing its bytes at the line's baud rate
# (10 bits a byte; the agent baud rate once the agent runs), through the
# host program linehost (one thread per line, status polls beside them).
# Prints each run's aggregate bytes per second and its ratio to N times the
# single-line figure, all measured in this one run.
#
# Usage: bench/lines_throughput.sh [--baud RATE] [--extreset [--light-reset]] [--ballast-mb M] [bin folder]
#                                  [system KiB] [line counts...]
#   --baud      the agent baud rate the lines burn at (default 1500000)
#   --extreset  each line resets its board with the external reset command
#               (SimBoard/tools/externreset.sh, given the line's port), as a
#               production line wires it; default: no reset. Each run also
#               prints how far apart the lines' reset commands started.
#   --light-reset with --extreset: the reset command is a small compiled
#               program (bench/lightreset.c, built here with cc) in place of
#               the script, so that the spread measures the tool's starts
#               rather than the shells' own start-up on a busy machine
#   --ballast-mb the host holds M MiB of written memory while its lines run,
#               as a production front end does (default 0)
#   bin folder  holds linehost, simboard and the libraries; default: the
#               default preset's build in this tree, built here when missing
#   system KiB  size of the system image body (default 512)
#   line counts default: 1 8 32
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
baud=1500000
reset=dummy
light=0
ballast=0
while [[ ${1:-} == --* ]]; do
  case $1 in
  --baud)
    [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "--baud needs a rate in baud" >&2; exit 2; }
    baud=$2
    shift 2 ;;
  --extreset)
    reset=extreset
    shift ;;
  --light-reset)
    light=1
    shift ;;
  --ballast-mb)
    [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "--ballast-mb needs a size in MiB" >&2; exit 2; }
    ballast=$2
    shift 2 ;;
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
[[ $light == 0 || $reset == extreset ]] || { echo "--light-reset goes with --extreset" >&2; exit 2; }
if [[ $reset == extreset && $light == 1 ]]; then
  "${CC:-cc}" -O2 -o "$work/lightreset" "$repo/bench/lightreset.c"
  reset="$work/lightreset $work/reset-starts"
elif [[ $reset == extreset ]]; then
  # Notes when it starts (seconds since the epoch), then resets the board.
  printf '#!/bin/sh\ndate +%%s.%%N >> "%s/reset-starts"\nexec /bin/sh "%s" "$@"\n' \
    "$work" "$repo/SimBoard/tools/externreset.sh" > "$work/reset.sh"
  reset="/bin/sh $work/reset.sh"
fi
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
  rm -f "$work/reset-starts"
  out=$(cd "$tool" && "$bin/linehost" --cfgfile "$tool/config.ini" --lines "$n" \
          --tooldir "$tool" --log "$work/linehost$n.log" --poll-ms 50 --ballast-mb "$ballast") || {
    echo "$out" | tail -n "$((n + 2))" >&2
    echo "linehost failed with $n lines (log: $work/linehost$n.log)" >&2
    stop_boards
    exit 1
  }
  stop_boards
  local spread=-
  [[ -s $work/reset-starts ]] && spread=$(sort -n "$work/reset-starts" | awk 'NR == 1 { f = $1 } { l = $1 } END { printf "%.3f", l - f }')
  echo "$(echo "$out" | sed -n 's/^aggregate: .* \([0-9]*\) bytes\/s$/\1/p') $spread"
}

echo "agent baud rate $baud, board reset: $reset, host ballast ${ballast} MiB"
echo "lines   aggregate B/s   ratio to N x single line   reset starts spread (s)"
single=
for n in "${counts[@]}"; do
  # run is a subshell: it stops its own boards.
  res=$(run "$n")
  read -r agg spread <<<"$res"
  if [[ -z $single ]]; then
    if [[ $n == 1 ]]; then single=$agg; else res=$(run 1) && read -r single _ <<<"$res"; fi
  fi
  awk -v n="$n" -v a="$agg" -v s="$single" -v d="$spread" \
    'BEGIN { printf "%5d   %13.0f   %24.3f   %s\n", n, a, a / (n * s), d }'
done
