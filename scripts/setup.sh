#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev hyperfine strace)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
# The peer solver for the agreement tests (Node packages pinned by the lock
# file); the tests skip themselves when Node is missing.
if command -v npm >/dev/null 2>&1 && [ ! -d "$(dirname "$0")/../tests/node/node_modules/epanet-js" ]; then
  (cd "$(dirname "$0")/../tests/node" && npm ci --no-audit --no-fund) || echo "npm ci failed: peer tests will be skipped"
fi
