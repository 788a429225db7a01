#!/usr/bin/env bash
# hydran-view built without the automatic layout: without a map file it
# says that it needs one (status 1, no page); with a map file that places
# every junction it draws the page as usual.
set -euo pipefail
hydran=$1
view=$2
examples=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
cp "$examples/two_zone.dat" .
"$hydran" --lineplot two_zone.res two_zone.dat two_zone.rpt 2>/dev/null

status=0
"$view" two_zone.res 2>err.txt || status=$?
if [ "$status" -ne 1 ] || ! grep -q -- '--coords' err.txt || [ -e two_zone.html ]; then
  echo "without a map file: status $status (expected 1), page $([ -e two_zone.html ] && echo written || echo absent)"
  cat err.txt
  exit 1
fi

{
  echo "kind,number,id,x,y"
  n=0
  for j in 10 20 30 40 50 60 70 80 90; do
    echo "junction,$j,J$j,$((n % 3 * 100)),$((n / 3 * 100))"
    n=$((n + 1))
  done
} > two_zone.map.csv
"$view" two_zone.res --coords two_zone.map.csv
grep -q '<html' two_zone.html || { echo "no page written with a map file"; exit 1; }
echo "asks for a map file without one, draws the page with one"
