#!/bin/bash
# What an INP import costs as the file grows: square grids of R x R
# junctions (every row and every column linked, a reservoir at two
# corners, every junction placed), imported by `import_phases` (the
# import's phases, each timed) and, where a card set can hold the grid, by
# `hydran-convert NET.inp NET.dat`.
#
#   bench/convert/grids.sh BUILD_DIR [RUNS [R...]]
#
# Columns: pipes, the file's size (MB), the median wall time (ms) and peak
# memory (MB) of the import, then of hydran-convert (- past 99,999 pipes,
# which it refuses). CONVERT=path times another converter.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-3}
shift $(( $# >= 2 ? 2 : 1 ))
sides=${*:-223 225 708}
here=$(cd "$(dirname "$0")" && pwd)
phases=$build/bench/convert/import_phases
convert=${CONVERT:-$build/convert/hydran-convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# write_grid R FILE
write_grid() {
    awk -v n="$1" 'BEGIN {
        print "[TITLE]\nGRID " n "x" n "\n[JUNCTIONS]"
        for (r = 0; r < n; ++r) for (c = 0; c < n; ++c) printf " J%d_%d 100 0.1\n", r, c
        print "[RESERVOIRS]\n R1 300\n R2 300\n[PIPES]"
        printf " S1 R1 J0_0 100 24 110 0 Open\n S2 R2 J%d_%d 100 24 110 0 Open\n", n - 1, n - 1
        for (r = 0; r < n; ++r) for (c = 0; c < n; ++c) {
            if (c + 1 < n) printf " H%d_%d J%d_%d J%d_%d 500 12 110 0 Open\n", r, c, r, c, r, c + 1
            if (r + 1 < n) printf " V%d_%d J%d_%d J%d_%d 500 12 110 0 Open\n", r, c, r, c, r + 1, c
        }
        print "[COORDINATES]"
        for (r = 0; r < n; ++r) for (c = 0; c < n; ++c) printf " J%d_%d %d %d\n", r, c, c * 100, r * 100
        print "[OPTIONS]\n Units GPM\n[END]"
    }' > "$2"
}

printf '%9s %7s | %9s %8s | %9s %8s\n' pipes "file MB" "import ms" MB "conv ms" MB
for r in $sides; do
    net=$work/grid_$r
    write_grid "$r" "$net.inp"
    pipes=$(( 2 * r * (r - 1) + 2 ))
    size=$(awk -v b="$(stat -c %s "$net.inp")" 'BEGIN { printf "%.1f", b / 1e6 }')
    read -r iwall _ imem < <(python3 "$here/../peer/run_times.py" "$runs" "$phases" "$net.inp")
    if (( pipes <= 99999 )); then
        read -r cwall _ cmem < <(python3 "$here/../peer/run_times.py" "$runs" "$convert" "$net.inp" "$net.dat")
    else
        cwall=- cmem=-
    fi
    printf '%9s %7s | %9s %8s | %9s %8s\n' "$pipes" "$size" "$iwall" "$imem" "$cwall" "$cmem"
done
