#!/usr/bin/env bash
# The flows given a tool folder that holds links (scripts/offline-flow.sh,
# scripts/burn-flow.sh) write nothing through them: with config.ini a link
# to the operator's file outside the folder, logs a link to a folder outside
# it, and bootloader.bin a link into the folder's images/ (and system.bin a
# FIFO, which would hold a write), both flows run on their copy, and the
# files outside, the image and every file of the folder stay byte for byte
# as they were. A link that leads to no file (dangling, or in a loop) is
# refused before anything is copied or written, naming it, with a non-zero
# status.
#
# Usage: scripts/flow-copy-links.sh <build folder>
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder>}" && pwd)
bin=$build/bin
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-links.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

given=$work/tool
outside=$work/operator
mkdir -p "$given/images" "$given/OtpKit" "$outside/logs"
cp "$bin/BurnCore" "$bin/childreaper" "$bin"/lib*.so "$repo/config/logging.conf" "$given/"
cp "$bin/OtpKit/OtpBuilder" "$given/OtpKit/"
printf '{"product_sets": []}\n' > "$given/PRMgrCfg.json"
{ printf '# the operator keeps this file outside the tool folder\n'; cat "$repo/config/config.ini"; } \
  > "$outside/config.ini"
ln -s "$outside/config.ini" "$given/config.ini"
ln -s "$outside/logs" "$given/logs"
head -c 16384 /dev/urandom > "$given/images/bootloader.bin"
ln -s images/bootloader.bin "$given/bootloader.bin"
mkfifo "$given/system.bin"

# The folder's files, and those outside that its links reach.
state() { folder_state "$given"; folder_state "$outside"; }
before=$(state)
for flow in offline-flow burn-flow; do
  timeout 300 bash "$repo/scripts/$flow.sh" "$bin" "$given" >"$work/$flow.log" 2>&1 \
    || { cat "$work/$flow.log" >&2; fail "$flow.sh failed on a tool folder with links"; }
  after=$(state)
  [[ $after == "$before" ]] || fail "$flow.sh wrote through a link of the tool folder: $(diff <(echo "$before") <(echo "$after"))"
done
grep -q "byte for byte as it was" "$work/offline-flow.log" || fail "offline-flow.sh did not check the folder"
grep -q "^Burn OK!" "$work/burn-flow.log" || fail "burn-flow.sh did not burn from the copy"
echo "Both flows ran on a copy with its links followed; the operator's config.ini and logs folder and" \
  "images/bootloader.bin stayed as they were."

# Each link that leads to no file, alone in the folder: both flows refuse it.
# A case: what it is, then its links as name=target.
cases=("dangling gone.bin=images/gone.bin"
       "loop loop_a=loop_b loop_b=loop_a"
       "folder-loop images/up=..")
for c in "${cases[@]}"; do
  read -r what links <<<"$c"
  for link in $links; do ln -s "${link#*=}" "$given/${link%%=*}"; done
  before=$(state)
  for flow in offline-flow burn-flow; do
    if timeout 300 bash "$repo/scripts/$flow.sh" "$bin" "$given" >"$work/refused.log" 2>&1; then
      fail "$flow.sh copied a tool folder with a $what link"
    fi
    grep -q "holds links that lead to no file" "$work/refused.log" \
      || { cat "$work/refused.log" >&2; fail "$flow.sh did not say why it refused the $what link"; }
    grep -qF "$given/${links%%=*}" "$work/refused.log" \
      || { cat "$work/refused.log" >&2; fail "$flow.sh did not name the $what link"; }
    [[ $(state) == "$before" ]] || fail "$flow.sh changed the tool folder with a $what link"
  done
  for link in $links; do rm "$given/${link%%=*}"; done
done
echo "A dangling link, a loop of links and a link to a folder above are each refused, nothing written."
