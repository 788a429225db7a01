#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing (as
# root, or through sudo). With --ci also what CI needs on a fresh machine
# for every one of its checks: clang with its sanitizer and fuzzer run-time
# libraries, ccache, and Node for the peer-solver and browser tests.
set -euo pipefail
ci=false
[ "${1:-}" = "--ci" ] && ci=true
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev)
# The whole-process benchmark against the peer: timing and write calls.
packages+=(hyperfine strace)
# hydran-view: Graphviz's layout libraries; its page test drives chromium.
packages+=(pkg-config libgraphviz-dev graphviz chromium)
# The sparse LU of networks above 1000 pipes (SuiteSparse's KLU).
packages+=(libsuitesparse-dev)
# The install test reads the installed manual pages with man.
packages+=(man-db)
# The Python package (pybind11), what it hands results over in (NumPy,
# pandas), its tests (pytest), its sweeps' progress bar and cluster engine
# (tqdm, Dask's distributed) and the plots of its guide (matplotlib).
packages+=(pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-tqdm
           python3-distributed python3-matplotlib python3-setuptools python3-pip python3-wheel)
if $ci; then
  # The second compiler's builds and the fuzzing (libFuzzer, ASan, UBSan).
  packages+=(clang libclang-rt-dev ccache git)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# Node may come from elsewhere than Debian (with its own npm): only a
# machine without it gets Debian's.
if $ci && ! command -v npm >/dev/null 2>&1; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  missing+=(npm)
fi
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
