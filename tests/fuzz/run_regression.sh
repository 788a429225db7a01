#!/usr/bin/env bash
# Runs the hydran program on one kept fuzz finding in a scratch folder,
# with the LINEPLOT files requested as the fuzz target does. The run must
# end by itself (status 0 or 1), never by a signal or a sanitizer report.
set -u
exe=$1
input=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$input" "$dir/fuzz.dat"
cd "$dir"
timeout 60 "$exe" --lineplot fuzz.res fuzz.dat fuzz.rpt </dev/null >/dev/null 2>err.txt
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
  echo "exit status $status on $input"
  tail -40 err.txt
  exit 1
fi
# A sanitizer report also ends the program with status 1: look for it.
if grep -q 'Sanitizer\|runtime error:' err.txt; then
  echo "sanitizer finding on $input"
  cat err.txt
  exit 1
fi
grep -q '\*\*\*\*\* HYDRAN COMPLETED \*\*\*\*\*' err.txt || { echo "no completion line"; tail -20 err.txt; exit 1; }
exit 0
