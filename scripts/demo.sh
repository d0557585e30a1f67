#!/usr/bin/env bash
# The main job on a machine without a board: the offline tools end to end
# (scripts/offline-flow.sh), then a burn of a sample image set onto the
# simulated board (scripts/burn-flow.sh), with the programs of the default
# build. Without them it runs the default build's tests instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default/bin
if [[ -x $bin/BurnCore && -x $bin/simboard ]]; then
  bash scripts/offline-flow.sh "$bin"
  exec bash scripts/burn-flow.sh "$bin"
fi
ctest --preset default
