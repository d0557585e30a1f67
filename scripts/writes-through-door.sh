#!/usr/bin/env bash
# Fails when a shipped object file, other than the output door's
# (SharedDefs/OutputDoor.h) and those its allow-list names with a reason,
# imports a function that can write, truncate, remove or rename a file, or
# hand a name to something that does (scripts/writer-imports.sh says which).
# It reads what the compiler produced, not the source text, so no spelling,
# macro, include or file suffix slips past.
#
#   scripts/writes-through-door.sh <objects list> <source tree> [<allow-list>]
#
# The objects list (shipped-objects.tsv, which CMake writes into the build
# folder) holds a line per shipped library and program: its name, source
# folder and build folder, then its object files, split by tabs. Each object
# is named by its source file, relative to the source tree; one that cannot
# be traced to its source keeps its own path and can be allowed nothing.
# Fails, too, when the list is missing or empty, a target has no objects, an
# object is missing, or the allow-list names a file that is gone.
set -euo pipefail
list=${1:?usage: $0 <objects list> <source tree> [<allow-list>]}
root=$(cd "${2:?usage: $0 <objects list> <source tree> [<allow-list>]}" && pwd)
allowfile=${3:-$(dirname "$0")/writes-through-door.allow}

status=0
fail() { echo "$*"; status=1; }

[[ -s $list ]] || { echo "no list of shipped objects at $list: configure and build the tree first"; exit 1; }

declare -A source_of=() # object -> its source file, relative to the tree
objects=()
targets=0
while IFS=$'\t' read -r target srcdir bindir objs; do
  [[ -n $target ]] || continue
  targets=$((targets + 1))
  IFS=$'\t' read -r -a these <<<"$objs"
  ((${#these[@]})) || { fail "$target: no object files listed: the check cannot see what it ships"; continue; }
  for obj in "${these[@]}"; do
    [[ -f $obj ]] || { fail "$target: object $obj is missing: build the tree first"; continue; }
    # <build folder>/CMakeFiles/<target>.dir/<source, relative>.o
    rel=${obj#"$bindir/CMakeFiles/$target.dir/"}
    rel=${rel#./}
    src=$srcdir/${rel%.o}
    if [[ $rel != "$obj" && $src == "$root"/* && -f $src ]]; then
      source_of[$obj]=${src#"$root/"}
    else
      source_of[$obj]=$obj
    fi
    objects+=("$obj")
  done
done <"$list"
((targets)) || fail "$list names no shipped target"

# file -> the writers it may import, " a b c "; "*" for any
declare -A allowed=()
while read -r file writer reason; do
  [[ -n $file && $file != \#* ]] || continue
  [[ -n $reason ]] || fail "$allowfile: $file $writer has no reason"
  [[ -f $root/$file ]] || fail "$allowfile names $file, which is gone: take it out"
  allowed[$file]+=" $writer "
done <"$allowfile"

imports=$(bash "$(dirname "$0")/writer-imports.sh" "${objects[@]}") || fail "cannot read every shipped object"
while IFS=$'\t' read -r obj writer sym; do
  [[ -n $obj ]] || continue
  file=${source_of[$obj]}
  may=${allowed[$file]-}
  [[ $may == *" * "* || $may == *" $writer "* ]] && continue
  # The C name as imported (open64), not a C++ one's long argument list.
  [[ $sym == "$writer" || $sym == *\(* ]] && what=$writer || what="$writer ($sym)"
  fail "$file imports $what: it can write, truncate, remove or rename a file, or hand a name to what does;" \
       "write through the output door (SharedDefs/OutputDoor.h)"
done <<<"$imports"

[[ $status -ne 0 ]] ||
  echo "${#objects[@]} object files of $targets shipped targets write files only through the output door"
exit $status
