#!/usr/bin/env bash
# The main job on a machine without a board: the offline tools end to end
# (scripts/offline-flow.sh) with the BurnCore program of the default build.
# Without that program it runs the default build's tests instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default/bin
if [[ -x $bin/BurnCore ]]; then
  exec bash scripts/offline-flow.sh "$bin"
fi
ctest --preset default
