#!/bin/bash
# Scenarios per second of the three sweeps of the figures, HYDRAN (one and
# two threads) beside the peer driven the efficient way (epanet-js: open
# once; change, initH, runH for each scenario):
#   - fire flow of 1000 GPM at every junction of Net3, the list swept 50
#     times over (NET3=path to its INP file; default the shared networks
#     beside the checkout);
#   - every pipe of the 1000-pipe sparse grid closed in turn;
#   - fire flow of 500 GPM at 500 junctions of the 10,000-pipe sparse grid.
#   bench/sweep/compare.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
net3=${NET3:-$here/../../../shared/networks/Net3.inp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/run/grid_files" --scale "$work"
have_peer=0
[ -d "$here/../peer/node_modules/epanet-js" ] && command -v node > /dev/null && have_peer=1
[ $have_peer = 0 ] && echo "peer columns left out: Node or epanet-js missing (cd bench/peer && npm ci)" >&2

printf '%-14s %-12s %9s | %12s %12s %12s | %12s %6s\n' network sweep scenarios \
    "1 thread /s" "2 threads /s" "2 vs 1" "peer /s" "ratio"
run() {  # network-file sweep flow count [repeat]
    local file=$1 sweep=$2 flow=$3 count=$4 repeat=${5:-1}
    [ -f "$file" ] || { echo "skipped: $file not present"; return; }
    local args=()
    [ "$sweep" = fire-flow ] && args+=(--flow "$flow")
    [ "$count" != all ] && args+=(--count "$count")
    args+=(--repeat "$repeat")
    mapfile -t lines < <("$build/bench/sweep/sweep_rates" "$sweep" "$file" "${args[@]}" --workers 1,2)
    local n one two
    n=$(echo "${lines[0]}" | cut -f4)
    one=$(echo "${lines[0]}" | cut -f6)
    two=$(echo "${lines[1]}" | cut -f6)
    local peer=- ratio=-
    if [ $have_peer = 1 ]; then
        local peer_args=()
        [ "$sweep" = fire-flow ] && peer_args+=(--flow "$flow")
        [ "$count" != all ] && peer_args+=(--nodes "$count")
        peer=$(node "$here/peer_sweep.mjs" "$sweep" "$file" "${peer_args[@]}" | cut -f5)
        ratio=$(awk -v a="$one" -v b="$peer" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '%-14s %-12s %9s | %12s %12s %12s | %12s %6s\n' "$(basename "$file" .inp)" "$sweep" "$n" \
        "$one" "$two" "$(awk -v a="$two" -v b="$one" 'BEGIN { printf "%.2f", a / b }')" "$peer" "$ratio"
}
# Net3's 91 junctions take 4 ms on one thread: swept 50 times over, so
# that starting the threads does not count.
run "$net3" fire-flow 1000 all 50
run "$work/sparse_1000.inp" criticality 0 all
run "$work/sparse_10000.inp" fire-flow 500 500
