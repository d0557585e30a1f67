#!/usr/bin/env bash
# Header generation against the plain digest tool on one body file: times
# `BurnCore --cfgfile config.ini genimghd <imgtype>` (hashing and signing the
# body) and `openssl dgst -sha256` on the same file, in the same run, and
# prints their ratio and the peak resident size of each. Both read the file
# from the page cache: it is read once before the first timing.
#
# Usage: bench/genimghd_vs_openssl.sh [bin folder] [body MiB] [runs] [imgtype]
#   bin folder  holds the BurnCore program; default: the default preset's
#               build in this tree, built here when it is missing
#   body MiB    size of the generated body (default 256)
#   runs        timings of each program; the best one counts (default 3)
#   imgtype     image whose header is generated (default system)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/tool-config.sh"
bin=${1:-}
mib=${2:-256}
runs=${3:-3}
imgtype=${4:-system}

if [[ -z $bin ]]; then
  bin=$repo/build/default/bin
  if [[ ! -x $bin/BurnCore ]]; then
    (cd "$repo" && cmake --preset default >/dev/null && cmake --build --preset default --target BurnCoreCli -j3)
  fi
fi
bin=$(cd "$bin" && pwd)
[[ -x $bin/BurnCore ]] || { echo "no BurnCore program in $bin" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing: run scripts/install-deps.sh" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl is missing: run scripts/install-deps.sh" >&2; exit 1; }

tool=$(mktemp -d "${TMPDIR:-/tmp}/burncore-bench.XXXXXX")
trap 'rm -rf "$tool"' EXIT

# A tool folder as scripts/offline-flow.sh sets it up: program, libraries,
# product manager file, configuration naming keys and bodies.
cp "$bin/BurnCore" "$bin/childreaper" "$bin"/lib*.so "$tool/"
printf '{"product_sets": []}\n' > "$tool/PRMgrCfg.json"
cp "$repo/config/config.ini" "$tool/config.ini"
name_keys_and_bodies "$tool/config.ini"

burncore() { (cd "$tool" && ./BurnCore "$@"); }
burncore --cfgfile config.ini genkey bl_priv.key bl_pub.key >/dev/null 2>&1
burncore --cfgfile config.ini genkey app_priv.key app_pub.key >/dev/null 2>&1

case $imgtype in
  bootloader) body=$tool/bootloader.bin ;;
  system) body=$tool/system.bin ;;
  *) echo "imgtype must be bootloader or system" >&2; exit 1 ;;
esac
head -c 16384 /dev/urandom > "$tool/bootloader.bin"
head -c 16384 /dev/urandom > "$tool/system.bin"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$body"
cat "$body" > /dev/null

# Best wall time (s) of `runs` runs of the command given, and the peak
# resident size (KiB) of that run. Wall time is taken here, to the
# microsecond; /usr/bin/time gives the peak.
best() {
  local best_t="" best_m="" t0 t1 t m
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$tool/peak" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    m=$(tail -n 1 "$tool/peak")
    if [[ -z $best_t ]] || awk -v a="$t" -v b="$best_t" 'BEGIN { exit !(a < b) }'; then
      best_t=$t best_m=$m
    fi
  done
  echo "$best_t $best_m"
}

cd "$tool"
read -r g_t g_m < <(best ./BurnCore --cfgfile config.ini genimghd "$imgtype")
ls "$tool"/*_head.bin >/dev/null 2>&1 || { echo "genimghd wrote no header file" >&2; exit 1; }
read -r o_t o_m < <(best openssl dgst -sha256 "$body")

printf 'body: %d MiB, best of %d runs\n' "$mib" "$runs"
printf '%-28s %8s s  peak %8d KiB\n' "BurnCore genimghd $imgtype" "$g_t" "$g_m"
printf '%-28s %8s s  peak %8d KiB\n' "openssl dgst -sha256" "$o_t" "$o_m"
awk -v g="$g_t" -v o="$o_t" 'BEGIN { if (o > 0) printf "ratio genimghd/openssl: %.2f\n", g / o; else print "ratio: openssl too fast to time" }'
