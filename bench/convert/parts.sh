#!/bin/bash
# How the converter's cost grows with a network of many parts: N junction
# pairs, each fed by a reservoir of its own ("pairs"), and the same pairs
# with a PRV from each pair into the next ("prv"). Each part must be tied
# to the others by a closed pipe, across the PRV where there is one.
#
#   bench/convert/parts.sh BUILD_DIR [RUNS [N...]]
#
# Columns: the median whole-process time (wall and CPU, ms) and the peak
# memory (MB) of `hydran-convert NET.inp NET.dat` and, for the pairs, of
# `hydran NET.inp NET.rpt` (conversion, analysis and report in one run).
# CONVERT=path and HYDRAN=path time other binaries.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
sizes=${*:-10000 20000}
here=$(cd "$(dirname "$0")" && pwd)
convert=${CONVERT:-$build/convert/hydran-convert}
hydran=${HYDRAN:-$build/driver/hydran}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# write_parts SHAPE N FILE
write_parts() {
    awk -v shape="$1" -v n="$2" 'BEGIN {
        print "[TITLE]\n" shape " " n "\n[JUNCTIONS]"
        for (k = 1; k <= n; ++k) printf " A%d 100 1\n B%d 90 2\n", k, k
        print "[RESERVOIRS]"
        for (k = 1; k <= n; ++k) printf " R%d 200\n", k
        print "[PIPES]"
        for (k = 1; k <= n; ++k) printf " P%d R%d A%d 1000 12 100 0 Open\n Q%d A%d B%d 800 8 100 0 Open\n", k, k, k, k, k, k
        if (shape == "prv") {
            print "[VALVES]"
            for (k = 1; k < n; ++k) printf " V%d B%d A%d 8 PRV 30 0\n", k, k, k + 1
        }
        print "[OPTIONS]\n Units GPM\n[END]"
    }' > "$3"
}

printf '%-12s | %9s %9s %7s | %9s %9s %7s\n' network "conv wall" "conv CPU" "MB" "run wall" "run CPU" "MB"
for n in $sizes; do
    for shape in pairs prv; do
        net=$work/${shape}_$n
        write_parts "$shape" "$n" "$net.inp"
        read -r cwall ccpu cmem < <(python3 "$here/../peer/run_times.py" "$runs" "$convert" "$net.inp" "$net.dat")
        read -r rwall rcpu rmem < <(python3 "$here/../peer/run_times.py" "$runs" "$hydran" "$net.inp" "$net.rpt")
        printf '%-12s | %9s %9s %7s | %9s %9s %7s\n' "${shape}_$n" "$cwall" "$ccpu" "$cmem" "$rwall" "$rcpu" "$rmem"
    done
done
