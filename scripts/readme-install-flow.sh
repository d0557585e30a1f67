#!/usr/bin/env bash
# A newcomer's path through the README: in a fresh copy of the source tree
# (no build folder), runs the build of the README's first command and then
# the README's install command, both as the README writes them, the install
# into a temporary folder instead of ~/burntool. Both must succeed and the
# folder must be a complete tool folder. In a second folder from the same
# install it runs the README's offline commands, then scripts/offline-flow.sh
# on that folder (which must leave it as it was), then its recipe that burns
# twice onto the simulated board, both as written (each command must
# succeed). Then installs over the first folder: one with
# nothing changed leaves the samples as they are; one after the operator
# edited config.ini and PRMgrCfg.json keeps the edits; one of a changed
# sample set replaces the samples the operator never edited and keeps the
# edited ones with the new sample beside them; one with a leftover link at
# the checksum record's temporary name writes nothing through it.
#
# The build takes CMAKE_BUILD_PARALLEL_LEVEL (as many jobs as processors when
# unset) from the environment, and ccache as the compiler launcher when it
# is installed and no launcher is set (CMAKE_CXX_COMPILER_LAUNCHER): a cold
# build takes minutes, one from the cache seconds.
#
# Usage: scripts/readme-install-flow.sh
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
fail() { echo "$*" >&2; exit 1; }
if [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# The README's first command, its cmake part ("cmake --preset default &&
# cmake --build ..."), and its install command.
first=$(awk '/^```sh$/ { getline; print; exit }' "$repo/README.md")
build_cmd=
while IFS= read -r part; do
  if [[ $part == "cmake "* ]]; then build_cmd+="${build_cmd:+ && }$part"; fi
done < <(printf '%s\n' "$first" | sed 's/ && /\n/g')
install_cmd=$(grep -m1 '^cmake --install build/default --prefix ~/burntool' "$repo/README.md") \
  || fail "the README shows no install command 'cmake --install build/default --prefix ~/burntool ...'"
[[ $build_cmd == "cmake --preset default && cmake --build --preset default "* ]] \
  || fail "the README's first command builds otherwise than expected: $first"

# Under the build folder, which the copy leaves out: a compiler cache keyed
# on paths relative to the tree finds this tree's objects.
mkdir -p "$repo/build"
work=$(mktemp -d "$repo/build/readme-flow.XXXXXX")
board=$work/board0
cleanup() {
  local pid
  pid=$(cat "$board.pid" 2>/dev/null) && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
src=$work/src
tool=$work/burntool
mkdir "$src"
tar -C "$repo" --exclude=./build --exclude=./.git -cf - . | tar -C "$src" -xf -

echo "\$ $build_cmd  (CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-unset})"
(cd "$src" && bash -c "$build_cmd") >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; fail "the README's build failed"; }
install_here=${install_cmd/"~/burntool"/$tool}
echo "\$ $install_cmd  (into $tool)"
(cd "$src" && bash -c "$install_here") >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "the README's install failed"; }
check_tool_folder "$tool"
echo "The README's build and install gave a complete tool folder."

# The shell block of the README that follows the first line holding the text.
readme_block() {
  awk -v lead="$1" 'inblock && /^```$/ { exit } inblock { print } found && /^```sh$/ { inblock = 1 }
                    !found && index($0, lead) { found = 1 }' "$repo/README.md"
}
fresh=$work/fresh
(cd "$src" && bash -c "${install_cmd/"~/burntool"/$fresh}") >"$work/install-fresh.log" 2>&1 \
  || { cat "$work/install-fresh.log" >&2; fail "the README's install into a second folder failed"; }
offline=$(readme_block "The offline commands touch no board")
[[ $offline == "cd ~/burntool"$'\n'* ]] || fail "the README's offline block does not start with 'cd ~/burntool': $offline"
echo "\$ the README's offline commands  (in $fresh)"
(cd "$src" && bash -e -c "${offline//"~/burntool"/$fresh}") >"$work/offline.log" 2>&1 \
  || { cat "$work/offline.log" >&2; fail "the README's offline commands failed in a fresh tool folder"; }
for f in bl_priv.key bl_pub.key app_priv.key app_pub.key bootloader_head.bin VerifyKeyFile.c efuse_config.bin; do
  [[ -s $fresh/$f ]] || fail "the README's offline commands made no $f"
done
echo "The README's offline commands ran in order in a fresh tool folder."
# The folder now holds the keys those commands made: the offline flow runs on
# it all the same and leaves it byte for byte as it was (it checks so).
echo "\$ scripts/offline-flow.sh  (on $fresh, after the README's offline commands)"
bash "$src/scripts/offline-flow.sh" "$src/build/default/bin" "$fresh" >"$work/offline-flow.log" 2>&1 \
  || { cat "$work/offline-flow.log" >&2; fail "scripts/offline-flow.sh failed on the folder of the README's offline commands"; }
echo "scripts/offline-flow.sh ran on that folder and left it as it was."

recipe=$(readme_block "and burns twice:")
[[ $recipe == *"/tmp/board0"* && $recipe == *"~/burntool"* ]] \
  || fail "the README's simulated-board recipe names no /tmp/board0 and ~/burntool: $recipe"
recipe=${recipe//"~/burntool"/$fresh}
echo "\$ the README's simulated-board recipe  (in $fresh, the board at $board)"
(cd "$src" && bash -e -c "${recipe//"/tmp/board0"/$board}") >"$work/simboard.log" 2>&1 \
  || { cat "$work/simboard.log" >&2; fail "the README's simulated-board recipe failed"; }
oks=$(grep -c "Burn OK!" "$work/simboard.log" || true)
((oks == 2)) || { cat "$work/simboard.log" >&2; fail "the README's recipe gave $oks Burn OK! lines for two burns"; }
echo "The README's recipe burned twice in a row onto one simulated board."

# shellcheck disable=SC2086 # the words of the README's install command
(cd "$src" && check_reinstall_unchanged "$tool" "$src/config" ${install_here})
echo "A second install, nothing changed, left every sample as it was and kept their checksums."
# shellcheck disable=SC2086
(cd "$src" && check_reinstall_keeps_edits "$tool" ${install_here})
echo "An install after the operator edited config.ini and PRMgrCfg.json kept them and put the new samples beside them."
# shellcheck disable=SC2086
(cd "$src" && check_new_samples_replace_unedited "$tool" "$src/config" ${install_here})
echo "An install of changed samples replaced the unedited ones, kept the edited ones with the new samples beside" \
  "them, and kept a changed sample as the operator's in a folder whose install kept no checksums."
# shellcheck disable=SC2086
(cd "$src" && check_record_not_written_through_link "$tool" "$src/config" ${install_here})
echo "An install with a leftover link at the record's temporary name wrote the record and nothing through the link."
