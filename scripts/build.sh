#!/usr/bin/env bash
# Configures and builds into the given build directory (default: build).
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
bash scripts/setup.sh
# Warnings are errors in the project's own builds; ccache when present.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
cmake -S . -B "$dir" -DHYDRAN_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
