#!/bin/bash
# How one whole run divides into its phases: import, topology, solution
# and report, as shares of the run's samples (perf, with call graphs read
# from DWARF, so the program needs its debug information: a RelWithDebInfo
# build of HYDRAN, or the peer's program as built) times the run's wall
# time (WALL=seconds, a time measured without perf, in place of the run's
# own, which perf's start and end stretch). Prints one line: the wall
# time and each phase in seconds.
#
#   bench/peer/phases.sh PROGRAM ARGS...
#
# HYDRAN's phases: the import of an INP file into card images and their
# reading into the model (once, by the import's check, for an INP file); the connectivity checks and the loop search;
# the trials; the rest of the periods (result tables, summaries, tanks).
# The peer's (runepanet): the reading of the INP file; the setup of its
# sparse solver (the ordering of the nodes and the symbolic factor); the
# hydraulic solution; the report.
set -euo pipefail
program=$1
perf=$(command -v perf || true)
if [ -z "$perf" ]; then
    echo "phases.sh: perf is not installed (Debian's linux-perf); no phases" >&2
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The output of the run goes to a scratch folder; the last argument of
# both programs is the report.
args=("${@:2}")
args[${#args[@]}-1]=$work/report
/usr/bin/time -f %e -o "$work/wall" perf record -q -o "$work/perf.data" --call-graph dwarf,16384 -F 1000 \
    "$program" "${args[@]}" > /dev/null 2>&1 || true
if [ ! -s "$work/perf.data" ]; then
    echo "phases.sh: perf recorded nothing (perf_event_paranoid?); no phases" >&2
    exit 0
fi
wall=${WALL:-$(tail -1 "$work/wall")}
perf report -i "$work/perf.data" --children --sort sym --stdio 2> /dev/null |
    awk -v wall="$wall" -v name="$(basename "$program")" '
    # The inclusive share of every function, the first time it is listed.
    /^ +[0-9.]+%/ {
        share = $1; sub("%", "", share)
        symbol = $0; sub(/^.*\] /, "", symbol); sub(/ \(inlined\)$/, "", symbol)
        if (!(symbol in seen)) seen[symbol] = share + 0
    }
    function s(f) { return (f in seen) ? seen[f] : 0 }
    END {
        if (name ~ /hydran/) {
            # The records read by the run itself, outside the import: the
            # import reads them once, in its check (run_card_images), and
            # a run from an INP file goes on from that reading.
            outside = s("hydran::read_data_set_input") - s("hydran::run_card_images")
            import = s("import_records") + (outside > 0 ? outside : 0)
            topology = s("hydran::run_topology_phase")
            solution = s("hydran::run_trials")
            report = s("hydran::run_simulations") - solution
        } else {
            import = s("openproject")
            topology = s("openhyd")
            solution = s("EN_runH")
            report = s("EN_report")
        }
        printf "wall %.3f s: import %.3f, topology %.3f, solution %.3f, report %.3f s\n", wall,
            wall * import / 100, wall * topology / 100, wall * solution / 100, wall * report / 100
    }'
