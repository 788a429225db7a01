#!/bin/bash
# How a whole run grows with the network, beside the peer solver: sparse
# and full grids of about 1,000 to 20,000 pipes (bench/run/grid_files
# --scale), steady and 24-hour EPS, each with the full report.
#
#   bench/peer/scale.sh BUILD_DIR [RUNS [SIZE...]]
#
# Columns: HYDRAN's median whole-process time (wall and CPU, ms) and peak
# memory (MB, maximum resident set); the solver's work per solution
# (bench/run/run_counts: trials, analyses, refactorisations, of them in
# double precision) and the stored entries of the last factor; the peer's
# median time (wall and CPU, ms) for the same project run with its full
# node and link report (epanet-js, a WebAssembly build, inside one Node
# process, so without Node's start) and the peak memory of a Node process
# running it once (Node itself takes about 45 MB of that). HYDRAN=path runs
# another hydran binary (the counts still come from BUILD_DIR). The peer
# columns need `npm ci` in bench/peer.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
sizes=${*:-1000 2500 5000 10000 20000}
here=$(cd "$(dirname "$0")" && pwd)
hydran=${HYDRAN:-$build/driver/hydran}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/run/grid_files" --scale "$work"
have_peer=0  # PEER=0 leaves the peer out
[ "${PEER:-1}" != 0 ] && [ -d "$here/node_modules/epanet-js" ] && command -v node > /dev/null && have_peer=1
[ "${PEER:-1}" != 0 ] && [ "$have_peer" = 0 ] &&
  echo "peer columns left out: Node or epanet-js missing (cd bench/peer && npm ci)" >&2

printf '%-17s %9s %9s %7s | %-52s | %9s %9s %8s\n' network "wall ms" "CPU ms" "MB" \
    "solutions, per solution: trials analyses refactors (double); factor" "peer ms" "peer CPU" "peer MB"
for size in $sizes; do
    for shape in sparse full; do
        for kind in "" _eps; do
            net=${shape}_${size}${kind}
            read -r wall cpu mem < <(python3 "$here/run_times.py" "$runs" "$hydran" "$work/$net.dat" "$work/$net.rpt")
            counts=$("$build/bench/run/run_counts" "$work/$net.dat" "$work/counts.rpt" 2> /dev/null || true)
            counts=$(echo "$counts" | awk '{printf "%s sol, %s %s %s (%s); %s", $2, $4, $6, $8, $10, $12}')
            peer=- peer_cpu=- peer_mb=-
            if [ $have_peer = 1 ]; then
                read -r peer peer_cpu < <(node "$here/peer_times.mjs" --runs "$runs" "$work/$net.inp" 2> /dev/null |
                    awk '{printf "%.1f %.1f\n", $2, $5}')
                read -r _ _ peer_mb < <(python3 "$here/run_times.py" 1 node "$here/peer_times.mjs" --runs 1 "$work/$net.inp")
            fi
            printf '%-17s %9s %9s %7s | %-52s | %9s %9s %8s\n' "$net" "$wall" "$cpu" "$mem" "$counts" "$peer" "$peer_cpu" "$peer_mb"
        done
    done
done
