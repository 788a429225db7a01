#!/usr/bin/env bash
# Makes the seeds of the reader fuzz targets from the example data files
# with the project's own programs: each example as INP with its map file
# (CORPUS/inp, CORPUS/map), and its LINEPLOT files as GEOMETRY, a NUL byte
# and the results file (CORPUS/lineplot, the form that target reads). The
# INP files of seeds/inp/ join them: what no example's INP holds (pump
# curves of many points, rules, the valves the peer regulates).
#   make_seeds.sh HYDRAN HYDRAN_CONVERT EXAMPLES_DIR CORPUS_DIR
set -euo pipefail
hydran=$1
convert=$2
examples=$3
corpus=$4
inp_seeds=$(cd "$(dirname "$0")" && pwd)/seeds/inp
mkdir -p "$corpus"/{inp,map,lineplot}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for example in "$examples"/*.dat; do
  base=$(basename "$example" .dat)
  rm -f ./*
  cp "$example" in.dat
  "$convert" in.dat out.inp >/dev/null 2>&1 || true
  for f in out*.inp; do [ -e "$f" ] && cp "$f" "$corpus/inp/$base-$f"; done
  for f in out*.map.csv; do [ -e "$f" ] && cp "$f" "$corpus/map/$base-$f"; done
  if "$hydran" --lineplot run.res in.dat run.rpt </dev/null >/dev/null 2>&1 &&
     [ -e run.geo ] && [ -e run.res ]; then
    { cat run.geo; printf '\0'; cat run.res; } > "$corpus/lineplot/$base"
  fi
done
cp "$inp_seeds"/*.inp "$corpus/inp/"
for kind in inp map lineplot; do
  if [ -z "$(ls -A "$corpus/$kind")" ]; then
    echo "no $kind seeds made from $examples"
    exit 1
  fi
done
