#!/usr/bin/env bash
# Fails when shipped code opens a file for writing anywhere but the output
# door (SharedDefs/src/OutputDoor.cpp), so that no new path can write over a
# file of the run unchecked. Shipped code is every C/C++ file of the
# deliverables; test tooling (tests/, hosttest/, fuzz/, bench/, SimBoard/,
# TestSupport/, PkgStandIn/) is not shipped. Comments are not read.
#
#   scripts/writes-through-door.sh [<source tree>]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Files that may open for writing, each with the reason.
declare -A allowed=(
  [SharedDefs/src/OutputDoor.cpp]="the door itself"
  [SharedDefs/src/AtomicFile.cpp]="the door's writes: a temporary file renamed (or linked) into place; only the door calls them"
  [SharedDefs/include/SharedDefs/AtomicFile.h]="declares the door's writes"
  [SharedDefs/src/TempBeside.cpp]="makes the door's temporary file beside its target"
  [SharedDefs/src/InputFile.cpp]="the one opener of outside files: it opens with the flags its caller gives, write flags only from the door"
  [SharedDefs/src/SerialPortPosix.cpp]="opens the line's serial port, a device, read-write"
  [SharedDefs/src/SerialPortProbe.cpp]="opens a serial port read-write to tell whether another program holds it"
  [Journal/src/LogFileOpen.cpp]="makes a log mode's open flags and opens through the door (OpenOutput)"
  [BundleWarden/src/targetsync/TgtSyncRecFile.cpp]="makes the sync record's append flags and opens through the door (OpenOutput)"
)

# What opens a file for writing, or puts a file in a name's place.
pattern='(ofstream|(std::|[^[:alnum:]_<])fstream\b|\bf(re)?open[[:space:]]*\(|\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b|(^|[^[:alnum:]_.>])(::)?(rename|renameat2?|link|linkat|symlink|symlinkat|creat|mkstemp|mkostemp|tmpfile|truncate)\(|copy_file|create_hard_link|create_symlink|filesystem::copy\b|fs::copy\b|WriteFileAtomic|CopyFileAtomic|WriteSecretFile|StagedFile::(Write|Copy)\b)'

mapfile -t files < <(find . -path ./build -prune -o \
  \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) -type f -print |
  sed 's|^\./||' |
  grep -Ev '(^|/)(tests|hosttest|fuzz|bench)/|^(SimBoard|TestSupport|PkgStandIn|build[^/]*)/' | sort)

status=0
checked=()
for f in "${files[@]}"; do [[ -n ${allowed[$f]+x} ]] || checked+=("$f"); done
# One pass over every file. Comments and include lines out: a line's "//"
# tail, "/* */" on one line, "#include".
hits=$(PATTERN="$pattern" perl -ne '
  BEGIN { $re = $ENV{PATTERN}; $re =~ s/\[\[:space:\]\]/\\s/g; }
  s{//.*$}{}; s{/\*.*?\*/}{}g; s{^\s*#\s*include.*$}{};
  print "$ARGV:$.: $_" if /$re/;
  close ARGV if eof;' "${checked[@]}")
if [[ -n $hits ]]; then
  while IFS= read -r hit; do
    echo "$hit  <- opens a file for writing outside the output door (SharedDefs/OutputDoor.h)"
  done <<<"$hits"
  status=1
fi
for f in "${!allowed[@]}"; do
  [[ -f $f ]] || { echo "allow-list names $f, which is gone: take it out"; status=1; }
done
[[ $status -eq 0 ]] && echo "${#files[@]} shipped source files open files for writing only through the output door"
exit $status
