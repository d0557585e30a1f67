#!/usr/bin/env bash
# The installed tool folder is movable: installs a build into a temporary
# folder (stripped, as the README shows), moves that folder, checks that
# every program and library of it finds its libraries relative to its own
# folder (no path into the build),
# and runs the offline flow and a burn onto the simulated board from the
# moved folder, with no environment variables set. The simulated board comes
# from the build; it is test tooling, no part of the tool folder.
#
# Usage: scripts/tool-folder-flow.sh <build folder> [cmake program]
set -euo pipefail

build=$(cd "${1:?usage: $0 <build folder> [cmake program]}" && pwd)
cmake=${2:-cmake}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/burncore-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/installed" --strip >/dev/null
mv "$work/installed" "$work/moved"
tool=$work/moved
for f in BurnCore romprobe_test OtpKit/OtpBuilder config.ini PRMgrCfg.json logging.conf efuse_config.xsd \
         efuse_config.xml libBurnCore.so libJournal.so; do
  [[ -e $tool/$f ]] || fail "the installed tool folder lacks $f"
done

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

bash "$repo/scripts/offline-flow.sh" "$build/bin" "$tool"
bash "$repo/scripts/burn-flow.sh" "$build/bin" "$tool"
ls "$tool"/logs/burn*.log >/dev/null 2>&1 || fail "no log file under $tool/logs"
echo "The moved tool folder ran the offline flow and the burn, and logged into its logs folder."
