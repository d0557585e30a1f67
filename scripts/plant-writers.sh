#!/usr/bin/env bash
# Plants each writer of scripts/planted-writers.sh alone into a shipped
# source file, rebuilds that file's object, runs the door's check
# (scripts/writes-through-door.sh) and expects it to fail naming the file and
# the writer; then puts the file back. Last, the check passes on the tree as
# it was. Not run by the test suite: it rebuilds an object per writer.
#
#   scripts/plant-writers.sh [<build folder> [<shipped source file> [<writer>...]]]
#
# By default build/asan, OtpKit/OtpBuilder/src/XmlDocument.cpp (its library
# sees every header a writer needs: libxml2, OpenSSL, SharedDefs) and every
# writer. A writer whose text lies in a .inl or .cxx file is put in such a
# file beside the host, which includes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/asan}" && pwd)
host=${2:-OtpKit/OtpBuilder/src/XmlDocument.cpp}
shift $(($# < 2 ? $# : 2))
cd "$root"
[[ -f $host ]] || { echo "no shipped source file $host" >&2; exit 1; }
planted() { bash scripts/planted-writers.sh "$@"; }
check() { bash scripts/writes-through-door.sh "$build/shipped-objects.tsv" "$root"; }

# The host's object, as the build names it.
obj=
while IFS=$'\t' read -r target srcdir bindir objs; do
  [[ $root/$host == "$srcdir"/* ]] || continue
  want_obj="$bindir/CMakeFiles/$target.dir/${host#"${srcdir#"$root/"}/"}.o"
  [[ $'\t'${objs//\/.\//\/}$'\t' == *$'\t'"$want_obj"$'\t'* ]] && obj=${want_obj#"$build/"} && break
done <"$build/shipped-objects.tsv"
[[ -n $obj ]] || { echo "$host is in no shipped target of $build" >&2; exit 1; }
rebuild() { cmake --build "$build" --target "$obj" -j "${BURN_JOBS:-3}" >"$work/build.log" 2>&1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/plant-writers.XXXXXX")
cp -p "$host" "$work/host"
extra=
restore() {
  cp "$work/host" "$host" # a new time: the build sees the change back
  [[ -z $extra ]] || rm -f "$extra"
  extra=
}
trap 'restore; rm -rf "$work"' EXIT

mapfile -t rows < <(planted list)
if (($#)); then
  mapfile -t rows < <(printf '%s\n' "${rows[@]}" | grep -E "^($(IFS='|'; echo "$*")) ")
fi
caught=0 missed=0
printf '%-34s %-4s %-34s %-7s %s\n' "planted writer" "in" "the check names" "" "seconds"
for row in "${rows[@]}"; do
  read -r name suffix want <<<"$row"
  start=$SECONDS
  if [[ $suffix == cpp ]]; then
    planted source "$name" >>"$host"
  else
    extra=$(dirname "$host")/PlantedWriter.$suffix
    planted source "$name" >"$extra"
    echo "#include \"PlantedWriter.$suffix\"" >>"$host"
  fi
  if ! rebuild; then
    verdict="NOT BUILT"; found=-; cat "$work/build.log"
  elif out=$(check); then
    verdict=MISSED; found=-
  else
    found=$(sed -n "s#^${host//./\\.} imports \([^ ]*\).*#\1#p" <<<"$out" | sed 's/:$//' | sort -u | paste -sd' ')
    others=$(grep -v "^$host imports " <<<"$out" || true)
    if [[ -n $found ]] && grep -qxE "$want" <<<"${found// /$'\n'}" && [[ -z $others ]]; then
      verdict=caught
    else
      verdict=MISSED; found="${found:--} ${others:+(and: $others)}"
    fi
  fi
  restore
  [[ $verdict == caught ]] && caught=$((caught + 1)) || missed=$((missed + 1))
  printf '%-34s %-4s %-34s %-7s %s\n' "$name" "$suffix" "$found" "$verdict" $((SECONDS - start))
done

rebuild || { cat "$work/build.log"; exit 1; }
if clean=$(check); then clean_verdict="passes: $clean"; else clean_verdict="FAILS: $clean"; missed=$((missed + 1)); fi
echo "$caught of ${#rows[@]} writers planted alone in $host caught; the tree as it was $clean_verdict"
((missed == 0))
