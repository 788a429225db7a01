#!/bin/sh
# Factors of a large network that do not fit the memory the system gives end
# the run with the memory message and status 1, never with the message that
# the system cannot be solved, which sends the user to check the data:
#
#   factor_memory_shortage.sh HYDRAN WRITE_SCALE_GRID SANITIZED KLU
#
# A full grid of about 5,000 pipes runs within address-space limits
# (`ulimit -v`) from 32 MB down to 4 MB. Where the limit is too low the run
# may end anywhere (even before it starts), but never on that message; with
# KLU (KLU=ON) at least one limit stops it at the factors, with the message
# that names them. The sanitizers' shadow memory admits no such limit: under
# them the test is skipped (exit 77).
set -u
. "$(dirname "$0")/../support/address_limit.sh"
hydran=$(absolute_path "$1")
grid=$(absolute_path "$2")
skip_under_sanitizers "${3:-OFF}"
enter_scratch_dir
"$grid" full 5000 grid.dat grid.inp || exit 1

failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
factor_stops=0
kb=32768
while [ "$kb" -ge 4096 ]; do
    rm -f grid.rpt
    (ulimit -v "$kb" && "$hydran" grid.dat grid.rpt >/dev/null 2>&1; status=$?; exit "$status") 2>/dev/null
    status=$?
    if [ -f grid.rpt ]; then
        grep -q 'SYSTEM EQUATIONS CAN NOT BE SOLVED' grid.rpt && fail "within $kb KB: the system cannot be solved"
        if grep -q '^ \*\*\* NOT ENOUGH MEMORY FOR THE SPARSE FACTOR STORE OF THIS DATA SET - *[0-9][0-9]* KB WERE ASKED FOR \*\*\*$' grid.rpt; then
            factor_stops=$((factor_stops + 1))
            [ "$status" -eq 1 ] || fail "within $kb KB the memory message ends with status $status"
        fi
    fi
    kb=$((kb - 512))
done
if [ "${4:-OFF}" = ON ] && [ "$factor_stops" -eq 0 ]; then
    fail "no limit stopped the run at the factors"
fi
[ "$failures" -eq 0 ] || exit 1
echo "the factors that do not fit end $factor_stops runs with the memory message"
