#!/usr/bin/env bash
# Builds HYDRAN and runs it on a bundled example, answering the start-up
# dialogue as a user would. Usage: scripts/run-example.sh [example.dat]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
example=${1:-town.dat}
work=build/example-run
rm -rf "$work" && mkdir -p "$work"
cp "examples/$example" "$work/"
# RETURN at the title screen, input file, report file, no LINEPLOT files.
(cd "$work" && printf '\n%s\n%s\nN\n' "$example" report.txt | ../driver/hydran)
echo
echo "=== report: $work/report.txt ==="
cat "$work/report.txt"
