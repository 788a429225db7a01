#!/usr/bin/env bash
# Builds the program (only the program: no tests, no benchmarks) and runs
# it on an example data file, answering the start-up dialogue as a user
# would; prints the report and says where it is.
#
#   bash scripts/run-example.sh                    # examples/town.dat
#   bash scripts/run-example.sh two_zone.dat       # a bundled example by name
#   bash scripts/run-example.sh path/to/net.dat    # any data file
set -euo pipefail
example=${1:-town.dat}
root="$(cd "$(dirname "$0")/.." && pwd)"
# A path is taken from where the script was started; a bare name that is
# no file here is one of the bundled examples.
if [[ -f "$example" ]]; then
  source_file="$(cd "$(dirname "$example")" && pwd)/$(basename "$example")"
elif [[ "$example" != */* && -f "$root/examples/$example" ]]; then
  source_file="$root/examples/$example"
else
  echo "run-example: no data file '$example' (nor examples/$example)" >&2
  exit 2
fi
cd "$root"
bash scripts/setup.sh
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
log=build/build.log
mkdir -p build
echo "building hydran... (compiler output in $log)"
if ! { cmake -S . -B build -DHYDRAN_WERROR=ON && cmake --build build -j"$(nproc)" --target hydran; } \
    > "$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run-example: the build failed; the whole output is in $log" >&2
  exit 1
fi
work=build/example-run
rm -rf "$work" && mkdir -p "$work"
# The dialogue takes names of up to 14 characters.
name=$(basename "$source_file")
[[ ${#name} -le 14 ]] || name=input.dat
cp "$source_file" "$work/$name"
# RETURN at the title screen, input file, report file, no LINEPLOT files.
status=0
(cd "$work" && printf '\n%s\n%s\nN\n' "$name" report.txt | ../driver/hydran) || status=$?
echo
echo "=== report: $work/report.txt ==="
cat "$work/report.txt"
echo "=== end of the report; it is in $root/$work/report.txt (exit status $status) ==="
exit "$status"
