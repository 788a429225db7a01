#!/bin/bash
# Whole runs of large grids beside the native peer solver (EPANET's
# command-line program runepanet, built from its public sources outside
# this project): sparse and full grids of 10,000, 100,000 and 1,000,000
# pipes as INP files (bench/run/grid_files --sizes), steady and, up to
# 100,000 pipes, 24-hour EPS, each run with its full report to a file.
#
#   bench/peer/native.sh BUILD_DIR [SIZE...]
#
# Environment: RUNEPANET=path of the peer's program (its columns are left
# out without it); HYDRAN=another hydran binary (default BUILD_DIR's);
# RUNS=runs per network (default 3; 1 for the networks of a million
# pipes); LIMIT=seconds after which a run is given up (default 900);
# GRIDS=a folder that already holds the grids.
#
# Columns: median whole-process wall time and CPU time (user + system, s)
# and peak memory (MB, largest resident set) of `hydran NET.inp NET.rpt`
# (`hydran --eps` for the EPS), the same for `runepanet NET.inp NET.rpt`,
# the ratios of the wall times, of the CPU times (steadier on a loaded
# machine) and of the peaks, and the report sizes (MB). Each run's status
# is checked: a run that fails or is given up shows its exit status or
# "limit" instead of a time. With
# PHASES=1 a second table splits one run of each program into its phases
# (import, topology, solution, report; see phases.sh). The output is
# Markdown, as bench/FIGURES.md quotes it.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
sizes=${*:-10000 100000 1000000}
here=$(cd "$(dirname "$0")" && pwd)
hydran=${HYDRAN:-$build/driver/hydran}
peer=${RUNEPANET:-}
limit=${LIMIT:-900}
if [ -n "$peer" ] && [ ! -x "$peer" ]; then
    echo "native.sh: RUNEPANET=$peer is not a program; the peer's columns are left out" >&2
    peer=
fi
# The reports go to memory where it can (/dev/shm), so that the disk's
# write-back on a shared machine does not time the runs.
export STATUSES
work=$(mktemp -d -p "$([ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
STATUSES=$work/statuses
grids=${GRIDS:-$work}
# shellcheck disable=SC2086
[ -n "${GRIDS:-}" ] || "$build/bench/run/grid_files" --sizes "$grids" $sizes

# Median wall time and CPU time (s) and peak memory (MB) of RUNS runs of a
# command; a run given up shows "limit", and one that ends with another
# status than 0 (a refusal of the network, a failure) shows its times
# after the word "exitN".
measure() {
    local runs=$1
    shift
    local out status=0 statuses=$work/statuses
    rm -f "$statuses"
    # Each run notes a status other than 0; the first noted is shown.
    out=$(python3 "$here/run_times.py" "$runs" sh -c \
        'timeout "$0" "$@"; s=$?; [ $s -eq 0 ] || echo $s >> "$STATUSES"' "$limit" "$@" 2>&1) || { echo "- - -"; return; }
    [ -s "$statuses" ] && status=$(head -1 "$statuses")
    if [ "$status" -eq 124 ]; then
        echo "limit - -"
        return
    fi
    local wall cpu mb
    read -r wall cpu mb < <(echo "$out" | awk '{printf "%.3f %.3f %.0f\n", $1 / 1000, $2 / 1000, $3}')
    if [ "$status" -ne 0 ]; then echo "exit$status:$wall exit$status:$cpu $mb"
    else echo "$wall $cpu $mb"
    fi
}

# The cells of one run's phases (bench/peer/phases.sh).
phase_cells() {
    local wall=$1
    shift
    WALL=$wall timeout "$limit" bash "$here/phases.sh" "$@" |
        sed -E 's/^wall ([^ ]+) s: import ([^,]+), topology ([^,]+), solution ([^,]+), report ([^ ]+) s$/\1 | \2 | \3 | \4 | \5/'
}
phases=

# a / b when the times of both runs are numbers (the runs completed):
# `ratio TIME_A TIME_B` for the times, `ratio TIME_A TIME_B A B` for others.
ratio() {
    awk -v ta="$1" -v tb="$2" -v a="${3:-$1}" -v b="${4:-$2}" 'BEGIN {
        if (ta ~ /^[0-9.]+$/ && tb ~ /^[0-9.]+$/ && a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else printf "-" }'
}
megabytes() { [ -f "$1" ] && awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", s / 1048576 }' || echo -; }

echo "| network | pipes | HYDRAN s | HYDRAN CPU s | HYDRAN MB | peer s | peer CPU s | peer MB | wall ratio | CPU ratio | memory ratio | report MB HYDRAN / peer |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for size in $sizes; do
    for kind in "" _eps; do
        for shape in sparse full; do
            net=${shape}_${size}${kind}
            [ -f "$grids/$net.inp" ] || continue
            runs=${RUNS:-3}
            [ "$size" -ge 1000000 ] && runs=1
            pipes=$(awk '/^\[PIPES\]/{p=1;next} /^\[/{p=0} p && $1 !~ /^;/ && NF {n++} END {print n}' "$grids/$net.inp")
            eps=()
            [ -z "$kind" ] || eps=(--eps)
            read -r h_s h_cpu h_mb < <(measure "$runs" "$hydran" "${eps[@]}" "$grids/$net.inp" "$work/$net.rpt")
            hydran_report=$(megabytes "$work/$net.rpt")
            rm -f "$work/$net.rpt" "$work/$net.map.csv"
            p_s=- p_cpu=- p_mb=- peer_report=-
            if [ -n "$peer" ]; then
                read -r p_s p_cpu p_mb < <(measure "$runs" "$peer" "$grids/$net.inp" "$work/$net.peer.rpt")
                peer_report=$(megabytes "$work/$net.peer.rpt")
                rm -f "$work/$net.peer.rpt" "$work/$net.peer.out"
            fi
            echo "| $net | $pipes | $h_s | $h_cpu | $h_mb | $p_s | $p_cpu | $p_mb | $(ratio "$h_s" "$p_s") | $(ratio "$h_cpu" "$p_cpu") | $(ratio "$h_s" "$p_s" "$h_mb" "$p_mb") | $hydran_report / $peer_report |"
            if [ "${PHASES:-0}" = 1 ]; then
                phases+="| $net | HYDRAN | $(phase_cells "$h_s" "$hydran" "${eps[@]}" "$grids/$net.inp" "$work/$net.rpt") |"$'\n'
                [ -z "$peer" ] || phases+="| $net | peer | $(phase_cells "$p_s" "$peer" "$grids/$net.inp" "$work/$net.rpt") |"$'\n'
                rm -f "$work/$net.rpt" "$work/$net.map.csv"
            fi
        done
    done
done
if [ -n "$phases" ]; then
    echo
    echo "Phases (seconds: the median wall time above split by the shares of the samples of one run under perf):"
    echo
    echo "| network | program | wall | import | topology | solution | report |"
    echo "|---|---|---|---|---|---|---|"
    printf '%s' "$phases"
fi
