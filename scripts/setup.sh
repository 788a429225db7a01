#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev)
# The whole-process benchmark against the peer: timing and write calls.
packages+=(hyperfine strace)
# hydran-view: Graphviz's layout libraries; its page test drives chromium.
packages+=(pkg-config libgraphviz-dev graphviz chromium)
# The install test reads the installed manual pages with man.
packages+=(man-db)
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
# The Node modules of the peer-solver and browser tests (pinned by the lock
# file); the tests skip themselves when Node or the modules are missing.
node_dir="$(cd "$(dirname "$0")/../tests/node" && pwd)"
if command -v npm >/dev/null 2>&1 &&
   { [ ! -d "$node_dir/node_modules/epanet-js" ] || [ ! -d "$node_dir/node_modules/playwright-core" ]; }; then
  (cd "$node_dir" && npm ci --no-audit --no-fund) || echo "npm ci failed: the Node tests will be skipped"
fi
