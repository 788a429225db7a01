#!/bin/bash
# Whole-process times of HYDRAN next to the peer solver on the benchmark
# networks: the generated grids of the whole-run benchmark and the sparse
# and full grids of the comparison, steady and 24-hour EPS.
#
#   bench/peer/compare.sh BUILD_DIR [RUNS]
#
# Needs hyperfine and strace (scripts/setup.sh installs them) and, for the
# peer column, `npm ci` in bench/peer (its own package.json). Columns: median whole-process time
# (report to a file), solutions, time per solution, write system calls of
# the run, page faults of the run (first touches of memory, costly on
# virtual machines), and the peer's median time for a project run with its full
# node and link report (inside one Node process, so without Node's start).
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
hydran=$build/driver/hydran
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/run/grid_files" "$work"
nets="grid_100 grid_500 grid_1000 grid_1000_eps sparse sparse_eps full full_eps"

# The whole-run grids come as data files only: hydran-convert writes them
# as INP files for the peer, which is then asked for the same full node and
# link report as on the comparison grids.
convert=$build/convert/hydran-convert
for net in $nets; do
    if [ ! -f "$work/$net.inp" ] && [ -x "$convert" ] &&
        "$convert" "$work/$net.dat" "$work/$net.inp" > /dev/null 2>&1; then
        sed -i 's/^\[END\]/[REPORT]\nNodes All\nLinks All\n\n[END]/' "$work/$net.inp"
    fi
done

peer_file=$work/peer.txt
: > "$peer_file"
if [ -d "$here/node_modules/epanet-js" ]; then
    node "$here/peer_times.mjs" --runs "$runs" "$work"/*.inp > "$peer_file" 2>/dev/null || true
else
    echo "peer column left out: epanet-js not installed (cd bench/peer && npm ci)" >&2
fi

printf '%-14s %10s %9s %12s %8s %8s %10s\n' network "HYDRAN ms" solutions "ms/solution" writes faults "peer ms"
for net in $nets; do
    report=$work/$net.rpt
    hyperfine -N -w 3 -r "$runs" --export-json "$work/$net.json" \
        "$hydran $work/$net.dat $report" > /dev/null 2>&1
    median=$(python3 -c "import json,sys; print('%.2f' % (json.load(open(sys.argv[1]))['results'][0]['median']*1000))" "$work/$net.json")
    solutions=$(grep -c 'THE RESULTS ARE OBTAINED AFTER' "$report" || true)
    strace -f -c -e trace=write -o "$work/strace.txt" "$hydran" "$work/$net.dat" "$report" 2> /dev/null
    writes=$(awk '$NF == "write" {print $4}' "$work/strace.txt")
    faults=$(python3 "$here/faults.py" "$hydran" "$work/$net.dat" "$report")
    per=$(python3 -c "import sys; print('%.3f' % (float(sys.argv[1]) / max(1, int(sys.argv[2]))))" "$median" "$solutions")
    peer=$(awk -v n="$net" '$1 == n {print $2}' "$peer_file")
    printf '%-14s %10s %9s %12s %8s %8s %10s\n' "$net" "$median" "$solutions" "$per" "${writes:-?}" "$faults" "${peer:--}"
done
