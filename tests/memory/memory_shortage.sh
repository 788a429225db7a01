#!/bin/sh
# A data set whose tables do not fit the memory the system gives ends the
# run with the message that names them, after everything written before:
#
#   memory_shortage.sh HYDRAN SANITIZED
#
# The address space is limited with `ulimit -v`: first the lowest limit at
# which a one-junction data set runs is found, then a file holding that
# data set and a second one whose control record asks for 99,999 pipes
# (about 6 MB of pipe tables) runs with 2 MB more. The first data set's
# results stay in the report, the second ends with the memory message and
# the error line, the exit status is 1, and nothing crashes, also with
# less memory than that, where it may run out anywhere. The
# sanitizers reserve terabytes of shadow memory, which no address-space
# limit admits: under them the test is skipped (exit 77).
set -u
. "$(dirname "$0")/../support/address_limit.sh"
hydran=$(absolute_path "$1")
skip_under_sanitizers "${2:-OFF}"
enter_scratch_dir

# A reservoir at grade 100 ft feeding junction 1 (10 GPM): the control
# record "(I1,I4,7I5,...)", the title, a long-layout pipe record, a
# junction record, the blank record that ends the junctions and the blank
# option record.
{
    printf '%1d%4d%5d%5d\n' 0 1 1 1
    printf 'ONE JUNCTION\n\n\n'
    printf '0%4d%5d%10.2f%10.2f%10.4f%10.3f%10.3f%10.3f\n' 0 1 100 12 120 0 0 100
    printf '%10.3f%10.3f%5d\n' 10 50 1
    printf '\n\n'
} > one.part
{ cat one.part; printf '   -2.0000\n'; } > small.dat
{
    cat one.part
    printf '   -1.0000\n'
    printf '%1d%4d%5d%5d\n' 0 1 99999 99999
    printf 'TOO LARGE\n\n\n'
} > both.dat

# Runs hydran within $1 kilobytes on the data file $2, its report $3;
# returns its status. Below what the program needs to start at all (its
# stack and static data) it dies by a signal; the word of the shell that
# waits for it (a subshell that does not exec it) is not wanted here.
run_within() {
    (ulimit -v "$1" && "$hydran" "$2" "$3" >/dev/null 2>&1; status=$?; exit "$status") 2>/dev/null
}
runs_within() {  # kilobytes: the small data set completes within them
    run_within "$1" small.dat small.rpt
}
low=1024
high=2048
while ! runs_within "$high"; do
    low=$high
    high=$((high * 2))
    if [ "$high" -gt 4194304 ]; then
        echo "FAIL: the small data set does not run within 4 GB"
        exit 1
    fi
done
while [ $((high - low)) -gt 128 ]; do
    middle=$(((low + high) / 2))
    if runs_within "$middle"; then high=$middle; else low=$middle; fi
done
limit=$((high + 2048))
echo "the small data set runs within $high KB; the test runs within $limit KB"

(ulimit -v "$limit" && exec "$hydran" both.dat both.rpt) > out.txt 2> err.txt
status=$?
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q ' THE RESULTS ARE OBTAINED AFTER' both.rpt || fail "the first data set's results are missing"
grep -q '^ \*\*\* NOT ENOUGH MEMORY FOR THE PIPE TABLES OF THIS DATA SET - *[0-9][0-9]* KB WERE ASKED FOR \*\*\*$' both.rpt ||
    fail "no memory message in the report"
[ "$(tail -n 1 both.rpt)" = " *** INAPPROPIATE INPUT DATA HAS PRODUCED A CONDITION WHICH IS UNACCEPTABLE ***" ] ||
    fail "the report does not end with the error line"
grep -q '\*\*\*\*\* HYDRAN COMPLETED \*\*\*\*\*' err.txt || fail "no completion message"
grep -q 'data set 2: run ended: NOT ENOUGH MEMORY' err.txt || fail "the closing lines do not name the shortage"
# The first data set's report is the one it writes alone.
first=$(grep -c '' small.rpt)
head -n "$first" both.rpt | cmp -s - small.rpt || fail "the first data set's report differs from its own run"
# Tighter limits, where the memory may run out anywhere (even while the
# message is written): the run still ends by itself, with status 1.
kb=$high
while [ "$kb" -lt "$limit" ]; do
    run_within "$kb" both.dat tight.rpt
    status=$?
    [ "$status" -eq 1 ] || fail "within $kb KB the run ends with status $status"
    kb=$((kb + 256))
done
if [ "$failures" -ne 0 ]; then
    echo "--- report"; tail -n 20 both.rpt; echo "--- standard error"; cat err.txt
    exit 1
fi
echo "the memory shortage ends the run with its message"
