#!/usr/bin/env bash
# The host kit of an installed tool folder: installs a build into a temporary
# folder and moves it; checks that every installed public header compiles on
# its own with that folder's include/ alone; builds a host project
# (BurnCore/hostkit: find_package(BurnTool), BurnTool::BurnCore) against the
# moved folder and nothing of the source tree or the build; and runs the host
# program it made: two simulated boards burned from two threads through
# do_main, the tool folder being the moved one.
#
# Usage: scripts/host-kit-flow.sh <build folder> [cmake program]
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder> [cmake program]}" && pwd)
cmake=${2:-cmake}
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-hostkit.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

"$cmake" --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
tool=$work/moved
[[ -f $tool/lib/cmake/BurnTool/BurnToolConfig.cmake && -f $tool/include/BurnCore/DoMain.h ]] \
  || fail "the installed tool folder lacks the host kit"

cxx=$(cache CMAKE_CXX_COMPILER)
alone() { # header: compiles in a file of its own with the installed include/ alone
  local src=$work/alone/${1//\//_}.cpp
  printf '#include "%s"\n' "$1" > "$src"
  "$cxx" -std=c++20 -fsyntax-only -I "$tool/include" "$src" || { echo "not on its own: $1" >&2; return 255; }
}
export -f alone
export work cxx tool
mkdir "$work/alone"
(cd "$tool/include" && find . -name '*.h' -printf '%P\n') | xargs -P "$(nproc)" -I{} bash -c 'alone "$1"' _ {} \
  || fail "an installed header does not compile on its own"
echo "Every installed header ($(ls "$work/alone" | wc -l)) compiles with $tool/include alone."

# A sanitized build's libraries need the same sanitizer in the host program.
flags=
[[ $(cache BURN_SANITIZE) == ON ]] && flags="-fsanitize=address,undefined"
"$cmake" -S "$repo/BurnCore/hostkit" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$tool" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
"$cmake" --build "$work/host" >"$work/host-build.log" || { tail -n 30 "$work/host-build.log" >&2; fail "the host project did not build"; }
for d in "$build" "$repo/BurnCore/include" "$repo/SharedDefs" "$repo/Image" "$repo/Journal"; do
  ! grep -qF -- "$d" "$work/host/compile_commands.json" "$work/host/build.ninja" \
    || fail "the host project reached into $d"
done
echo "The host project built against the moved tool folder alone."

mkdir -p "$work/boards/dump0" "$work/boards/dump1"
for i in 0 1; do
  "$build/bin/simboard" --link "$work/boards/b$i" --dump-dir "$work/boards/dump$i" &
  pids+=($!)
done
for i in 0 1; do
  for _ in $(seq 200); do [[ -L $work/boards/b$i ]] && break; sleep 0.05; done
  [[ -L $work/boards/b$i ]] || fail "board $i did not start"
done
head -c 3000 /dev/urandom > "$tool/agentboot.bin"
head -c 12000 /dev/urandom > "$tool/bootloader.bin"
head -c 70000 /dev/urandom > "$tool/system.bin"
{ printf '[config]\nlinenum = 2\nline_0_com = %s\nline_1_com = %s\n' "$work/boards/b0" "$work/boards/b1"
  ap_images_config; } > "$tool/config.ini"
(cd "$work" && env -i "$work/host/linehost" --cfgfile "$tool/config.ini" --lines 2 --log "$work/linehost.log") \
  || { tail -n 40 "$work/linehost.log" >&2; fail "the host program's burns failed"; }
# The boards write their flash out when they end.
for p in "${pids[@]}"; do kill "$p"; wait "$p" 2>/dev/null || true; done
pids=()
for i in 0 1; do
  cmp -s <(tail -c +$((0x40000 + 1)) "$work/boards/dump$i/ap_flash.bin" | head -c 70000) "$tool/system.bin" \
    || fail "board $i's flash does not hold the system image"
done
echo "The host program burned both boards through do_main from the moved tool folder."
