#!/usr/bin/env bash
# The main job on a machine without a board. Grows as the tool does; today it
# shows the result-code table through the test program of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default/bin
if [[ -x $bin/BurnCore ]]; then
  exec bash scripts/offline-flow.sh "$bin"
fi
ctest --preset default
