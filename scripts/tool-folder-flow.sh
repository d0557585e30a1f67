#!/usr/bin/env bash
# The installed tool folder is movable: installs a build into a temporary
# folder (stripped, as the README shows), moves that folder, checks that
# every program and library of it finds its libraries relative to its own
# folder (no path into the build),
# and runs the offline flow and a burn onto the simulated board from the
# moved folder, with no environment variables set. The simulated board comes
# from the build; it is test tooling, no part of the tool folder. The flows,
# given the folder after the operator edited its config.ini, leave every
# file of it byte for byte as it was (they work on a copy). Last, an
# install over the used folder keeps the operator's edited files, and one
# with a leftover link at the checksum record's temporary name writes
# nothing through it.
#
# Usage: scripts/tool-folder-flow.sh <build folder> [cmake program]
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder> [cmake program]}" && pwd)
cmake=${2:-cmake}
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/installed" --strip >/dev/null
mv "$work/installed" "$work/moved"
tool=$work/moved
check_tool_folder "$tool"

for f in "$tool"/BurnCore "$tool"/romprobe_test "$tool"/OtpKit/OtpBuilder "$tool"/lib*.so; do
  runpath=$(readelf -d "$f" | grep -E '\((RPATH|RUNPATH)\)' || true)
  [[ $runpath == *'[$ORIGIN'* ]] || fail "$f has no run path relative to its folder: $runpath"
  [[ $runpath != *"$build"* && $runpath != *"$repo"* ]] || fail "$f has a run path into the build: $runpath"
done
for f in "$tool"/BurnCore "$tool"/OtpKit/OtpBuilder; do
  stray=$(env -i /usr/bin/ldd "$f" | grep -E 'lib(BurnCore|Journal|SharedDefs|OtpBuilder)\.so' | grep -vF "=> $tool/" || true)
  [[ -z $stray ]] || fail "$f loads libraries from outside the tool folder: $stray"
done
echo "The moved tool folder's programs and libraries find their libraries beside them."

# Started from another folder, through PATH or a symlink, each program reads
# the tool folder's logging.conf and logs into the tool folder's logs folder,
# and writes nothing into the current folder. A help text or a usage error
# writes no file at all.
cwd=$work/cwd
mkdir "$cwd"
ln -s "$tool/BurnCore" "$work/burncore-link"
log_count() { if [[ -d $tool/logs ]]; then find "$tool/logs" -type f | wc -l; else echo 0; fi; }
from_elsewhere() { # what, program and arguments
  local what=$1 out logs_before
  shift
  logs_before=$(log_count)
  out=$(cd "$cwd" && env -i PATH="$tool:/usr/bin:/bin" "$@" 2>&1) || fail "$what failed: $out"
  [[ $out != *"logging config fail"* ]] || fail "$what did not find the tool folder's logging.conf: $out"
  [[ -z $(ls -A "$cwd") ]] || fail "$what wrote into the current folder: $(ls -A "$cwd")"
  (($(log_count) == logs_before + 1)) || fail "$what logged nowhere in $tool/logs"
}
from_elsewhere "BurnCore through PATH" BurnCore list_com
from_elsewhere "BurnCore through a symlink" "$work/burncore-link" list_com
from_elsewhere "OtpKit/OtpBuilder" "$tool/OtpKit/OtpBuilder" -s "$tool/efuse_config.xsd" \
  -m "$tool/efuse_config.xml" -o "$work/efuse_elsewhere.bin"
files_before=$(find "$tool" "$cwd" -type f | sort)
for cmd in "BurnCore --help" "BurnCore genimghd --help" "BurnCore frobnicate" "BurnCore" \
           "$tool/OtpKit/OtpBuilder --help" "$tool/OtpKit/OtpBuilder --frobnicate"; do
  # shellcheck disable=SC2086 # the words of the command
  (cd "$cwd" && env -i PATH="$tool:/usr/bin:/bin" $cmd >/dev/null 2>&1) || true
  [[ $(find "$tool" "$cwd" -type f | sort) == "$files_before" ]] || fail "$cmd wrote a file"
done
echo "From another folder the programs log into the tool folder; help and usage errors write no file."

sed -i 's|^line_0_com *=.*|line_0_com = /dev/ttyUSB7|' "$tool/config.ini"
printf '\n# the operator edited this\n' >> "$tool/config.ini"
before=$(folder_state "$tool")
bash "$repo/scripts/offline-flow.sh" "$build/bin" "$tool"
bash "$repo/scripts/burn-flow.sh" "$build/bin" "$tool"
after=$(folder_state "$tool")
[[ $after == "$before" ]] || fail "the flows changed the tool folder they were given: $(diff <(echo "$before") <(echo "$after"))"
echo "The moved tool folder ran the offline flow and the burn (each from a copy, logging into its logs folder)," \
  "and its edited config.ini and every other file stayed byte for byte as they were."

check_reinstall_keeps_edits "$tool" "$cmake" --install "$build" --prefix "$tool" --strip
echo "An install over the used folder kept the edited config.ini and PRMgrCfg.json and replaced the program."

check_record_not_written_through_link "$tool" "$repo/config" "$cmake" --install "$build" --prefix "$tool" --strip
echo "An install with a leftover link at the record's temporary name wrote the record and nothing through the link."
