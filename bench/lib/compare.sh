#!/bin/bash
# Repeated solutions in one process: HYDRAN's library (one demand changed,
# Network::solve_steady, a pressure read) beside the peer's toolkit driven
# the same way (epanet-js: the network opened once, then for every solution
# the demand changed, initH, runH, a pressure read), on Net3 and on the
# 1000-pipe grid of the whole-run benchmark.
#
#   bench/lib/compare.sh BUILD_DIR [SECONDS]
#
# Needs `npm ci` in tests/node for the peer. Net3 is the INP file of
# ../shared/networks when present, else the example net3.dat written as
# INP by hydran-convert; the grid is written by grid_files and converted.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/run/grid_files" "$work" > /dev/null
"$build/convert/hydran-convert" "$work/grid_1000.dat" "$work/grid_1000.inp" > /dev/null 2>&1
net3=$root/../shared/networks/Net3.inp
if [ ! -f "$net3" ]; then
    net3=$work/net3.inp
    "$build/convert/hydran-convert" "$root/examples/net3.dat" "$net3" > /dev/null 2>&1
fi

echo "HYDRAN, Network::solve_steady after a change (median of 5):"
"$build/bench/lib/lib_bench" --benchmark_filter=ChangeAndSolve --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep median
echo "The peer, initH and runH after a change (best of 5 rounds in ${seconds} s):"
if [ -d "$root/tests/node/node_modules/epanet-js" ]; then
    # The peer warns of negative pressures on every solution of the grid.
    node "$here/peer_rate.mjs" "$net3" 15 "$seconds" 2>/dev/null
    node "$here/peer_rate.mjs" "$work/grid_1000.inp" 250 "$seconds" 2>/dev/null
else
    echo "  left out: epanet-js not installed (cd tests/node && npm ci)"
fi
