#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quiet when all are there.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git
      libssl-dev openssl zlib1g-dev libxml2-dev nlohmann-json3-dev libcli11-dev
      libserialport-dev libgtest-dev libgmock-dev libbenchmark-dev time
      clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
