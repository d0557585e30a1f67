#!/usr/bin/env bash
# The door's check (scripts/writes-through-door.sh) catches every planted
# writer (scripts/planted-writers.sh), each built into an object of its own
# with the project's compiler and flags, and names the writer; it allows a
# file only the writers its allow-list gives it; and it fails closed when it
# cannot see what is shipped. Prints a table of the planted writers.
#
#   scripts/door-check-catches.sh <planted objects list> <source tree>
set -euo pipefail
list=${1:?usage: $0 <planted objects list> <source tree>}
root=$(cd "${2:?usage: $0 <planted objects list> <source tree>}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
check() { bash "$here/writes-through-door.sh" "$@"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/door-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
bad() { echo "FAIL: $*"; status=1; }

# Every planted writer, caught and named.
if out=$(check "$list" "$root"); then bad "the check passed over the planted writers"; fi
printf '%-34s %-4s %-34s %s\n' "planted writer" "in" "the check names" ""
while read -r name suffix want; do
  found=$(sed -n "s#^[^ ]*/$name\.\(cpp\|cxx\)\(\.o\)\{0,1\} imports \([^ ]*\).*#\3#p" <<<"$out" |
    sed 's/:$//' | sort -u | paste -sd' ')
  if [[ -n $found ]] && grep -qxE "$want" <<<"${found// /$'\n'}"; then verdict=caught; else verdict=MISSED; status=1; fi
  printf '%-34s %-4s %-34s %s\n' "$name" "$suffix" "${found:--}" "$verdict"
done < <(bash "$here/planted-writers.sh" list)
echo "$(grep -c . <<<"$out") lines from the check over $(bash "$here/planted-writers.sh" list | wc -l) planted writers"

# One planted object, taken for the shipped file $2 (relative to the tree):
# prints the path of an objects list that holds it alone.
as_file() {
  local obj dir
  obj=$(tr '\t' '\n' <"$list" | grep -E "/$1\.cpp\.o$")
  dir=$work/$1-as-${2//\//_}
  mkdir -p "$dir/CMakeFiles/planted.dir/$(dirname "${2#*/}")"
  cp "$obj" "$dir/CMakeFiles/planted.dir/${2#*/}.o"
  printf 'planted\t%s\t%s\t%s\n' "$root/${2%%/*}" "$dir" "$dir/CMakeFiles/planted.dir/${2#*/}.o" >"$dir/list.tsv"
  echo "$dir/list.tsv"
}

# The allow-list gives a file some writers, not all of them.
check "$(as_file open_wronly SharedDefs/src/SerialPortPosix.cpp)" "$root" >/dev/null ||
  bad "the serial port's own open was refused"
out=$(check "$(as_file fopen_for_writing SharedDefs/src/SerialPortPosix.cpp)" "$root") &&
  bad "fopen in the serial port's file passed"
grep -q "^SharedDefs/src/SerialPortPosix.cpp imports fopen" <<<"$out" || bad "the serial port's fopen not named: $out"
check "$(as_file fopen_for_writing SharedDefs/src/OutputDoor.cpp)" "$root" >/dev/null ||
  bad "the door's own fopen was refused"

# Blind is failed: no list, a target without objects, an object not built,
# an allow-list naming a file that is gone or giving no reason.
one=$(as_file unlink Journal/src/LogFileOpen.cpp)
printf 'SharedDefs\t%s\t%s\t\n' "$root/SharedDefs" "$work" >"$work/empty.tsv"
sed 's#\.o$#.missing.o#' "$one" >"$work/missing.tsv"
{ cat "$here/writes-through-door.allow"; echo "SharedDefs/src/Gone.cpp open a file since taken away"; } >"$work/gone.allow"
{ cat "$here/writes-through-door.allow"; echo "SharedDefs/src/UniqueFd.cpp unlink"; } >"$work/noreason.allow"
check "$one" "$root" >/dev/null || bad "a log output's unlink, allowed, was refused"
for case in "no list:$work/none.tsv" "no objects:$work/empty.tsv" "object not built:$work/missing.tsv" \
            "a file gone:$one:$work/gone.allow" "no reason:$one:$work/noreason.allow"; do
  IFS=: read -r what file allow <<<"$case"
  if check "$file" "$root" ${allow:+"$allow"} | sed "s/^/refused, $what: /"; then bad "the check passed with $what"; fi
done

[[ $status -eq 0 ]] && echo "the check catches every planted writer, allows by file and writer, and fails blind"
exit $status
