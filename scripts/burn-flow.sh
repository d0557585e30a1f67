#!/usr/bin/env bash
# The main job on a machine without a board: a simulated board (simboard)
# on a pseudo-terminal stands in for the chip; in a temporary tool folder
# (with the sample logging configuration, so the console reads as on a line)
# the BurnCore program burns a sample image set onto it (agent download, then
# bootloader, second bootloader, system image and CP system image), prints
# "Burn OK!", and the board's flash is compared with the images. Given a
# tool folder (an installed one), it burns from a copy of that folder in a
# temporary folder, its links followed, so that the folder's own
# configuration, images and logs, and any file its links reach, stay as they
# are. BurnCore runs with no environment variables set: it finds
# its libraries and files beside itself.
#
# Usage: scripts/burn-flow.sh <bin folder of a build holding BurnCore and simboard> [tool folder]
set -euo pipefail

bin=${1:?usage: $0 <bin folder holding the BurnCore and simboard programs> [tool folder]}
bin=$(cd "$bin" && pwd)
given=
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
[[ -x $bin/simboard ]] || { echo "no simboard program in $bin" >&2; exit 1; }

# The board's files lie apart from the tool folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-burn.XXXXXX")
tool=$work/tool
board_pid=
cleanup() {
  [[ -n $board_pid ]] && kill "$board_pid" 2>/dev/null && wait "$board_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -n ${2:-} ]]; then
  given=$(cd "$2" && pwd)
  [[ -x $given/BurnCore ]] || { echo "no BurnCore program in the tool folder $given" >&2; exit 1; }
  # The sample configuration and images below are written into the copy
  # only, which holds no link out of itself.
  copy_tool_folder "$given" "$tool"
  # The files written below are made anew, whatever the folder held under
  # their names (a FIFO would hold the write, a device take it elsewhere).
  rm -rf -- "$tool/config.ini" "$tool/agentboot.bin" "$tool/bootloader.bin" "$tool/bootloader2.bin" \
    "$tool/system.bin" "$tool/cp_system.bin"
else
  [[ -x $bin/BurnCore ]] || { echo "no BurnCore program in $bin" >&2; exit 1; }
  mkdir "$tool"
  cp "$bin/BurnCore" "$bin/childreaper" "$bin"/lib*.so "$repo/config/logging.conf" "$tool/"
  printf '{"product_sets": []}\n' > "$tool/PRMgrCfg.json"
fi

step() { printf '\n== %s\n' "$*"; }

step "Simulated board on a pseudo-terminal: $work/board"
mkdir -p "$work/dump"
"$bin/simboard" --link "$work/board" --log "$work/board.jsonl" --dump-dir "$work/dump" &
board_pid=$!
for _ in $(seq 200); do [[ -L $work/board ]] && break; sleep 0.05; done
[[ -L $work/board ]] || { echo "the board did not start" >&2; exit 1; }

step "Tool folder $tool${given:+ (a copy of $given)}: the program, its libraries, the configuration and the sample images"
head -c 4096 /dev/urandom > "$tool/agentboot.bin"
head -c 16384 /dev/urandom > "$tool/bootloader.bin"
head -c 8192 /dev/urandom > "$tool/bootloader2.bin"
head -c 262144 /dev/urandom > "$tool/system.bin"
head -c 65536 /dev/urandom > "$tool/cp_system.bin"
cat > "$tool/config.ini" <<CFG
[config]
linenum = 1
line_0_com = $work/board
[agentboot]
agpath = agentboot.bin
[bootloader]
blpath = bootloader.bin
burnaddr = 0x800000
[bootld2]
blpath = bootloader2.bin
burnaddr = 0x810000
[system]
syspath = system.bin
burnaddr = 0x820000
[cp_system]
cp_syspath = cp_system.bin
burnaddr = 0x8800000
[control]
detect = 0
# The simulated board has no reset pins: no board reset.
externreset = dummy
bootloader2_support = 1
[storage_cfg]
opt_storage_list = ap_flash cp_flash
cp_flash_spec_images = cp_system
CFG
sed -n '1,200p' "$tool/config.ini"

step "Burn the image set"
printf '$ BurnCore burn\n'
(cd "$tool" && env -i ./BurnCore burn) 2>&1 | tee "$work/burn.log"
grep -q "Burn OK!" "$work/burn.log" || { echo "the burn did not end with Burn OK!" >&2; exit 1; }
ls "$tool"/logs/burn*.log >/dev/null 2>&1 || { echo "the burn logged nowhere in $tool/logs" >&2; exit 1; }

step "The board's flash holds the images"
kill "$board_pid"; wait "$board_pid" 2>/dev/null || true; board_pid=
same() { # region offset file
  cmp -s <(tail -c +$(($2 + 1)) "$work/dump/$1.bin" | head -c "$(stat -c %s "$3")") "$3" \
    && printf '%-16s at %-9s in %-9s equal\n' "$(basename "$3")" "$(printf '0x%x' "$2")" "$1" \
    || { printf '%s differs from %s at 0x%x\n' "$1" "$3" "$2" >&2; exit 1; }
}
same ap_flash 0x0 "$tool/bootloader.bin"
same ap_flash 0x10000 "$tool/bootloader2.bin"
same ap_flash 0x20000 "$tool/system.bin"
same cp_flash 0x0 "$tool/cp_system.bin"
if grep -q '"event": *"violation"' "$work/board.jsonl"; then
  echo "the board saw the host break the protocol:" >&2
  grep '"event": *"violation"' "$work/board.jsonl" >&2
  exit 1
fi
echo "The board logged no protocol violation."
echo "Burn OK!"
