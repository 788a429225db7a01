#!/usr/bin/env bash
# Fuzzes the whole program for a bounded time (default 90 s) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Seeds are the
# example data files and the kept regression inputs. Fails on any finding;
# the input that shows it is left in build-fuzz/ (crash-*, timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzzing skipped"
  exit 0
fi
bash scripts/setup.sh
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHYDRAN_FUZZ=ON -DHYDRAN_WERROR=ON \
  -DHYDRAN_SANITIZE=ON -DHYDRAN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target hydran_fuzz
corpus="$(pwd)/build-fuzz/corpus"
rm -rf "$corpus" && mkdir -p "$corpus"
cp examples/*.dat "$corpus"/ 2>/dev/null || true
cp tests/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
cp tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
cd build-fuzz
# The target works in a scratch folder of its own (the program writes
# GEOMETRY and EQUS into the current folder), so every path given to the
# fuzzer is absolute; findings land here in build-fuzz.
rm -f crash-* timeout-* leak-* oom-* slow-unit-*
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ./tests/fuzz/hydran_fuzz "$corpus" -artifact_prefix="$(pwd)/" \
  -dict="$(pwd)/../tests/fuzz/hydran.dict" \
  -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -max_len=20000 -print_final_stats=1
