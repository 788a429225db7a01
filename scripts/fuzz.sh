#!/usr/bin/env bash
# Fuzzes every reader of files written by anyone for a bounded time in all
# (default 90 s) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: the whole program on data files (half of the
# time), hydran-convert's INP reader, and hydran-view's readers of the
# LINEPLOT files and of the map file (a sixth each). Seeds are the example
# data files, what the project's own programs make of them (INP and map
# files, LINEPLOT files) and the kept regression inputs. Fails on any
# finding; the input that shows it is left in build-fuzz/ as
# NAME-crash-*, NAME-timeout-* ... (NAME: hydran, inp, lineplot, map).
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
cmake --build build-fuzz -j"$(nproc)" --target hydran_fuzz inp_fuzz lineplot_fuzz map_fuzz \
  hydran hydran-convert

root=$(pwd)
out="$root/build-fuzz"
corpus="$out/corpus"
rm -rf "$corpus" && mkdir -p "$corpus"/{hydran,inp,lineplot,map}
copy_files() {  # the regular files of a folder (not .keep) into a corpus
  find "$1" -maxdepth 1 -type f ! -name .keep -exec cp {} "$2"/ \; 2>/dev/null || true
}
cp examples/*.dat "$corpus/hydran"/
copy_files tests/fuzz/seeds "$corpus/hydran"
copy_files tests/fuzz/regressions "$corpus/hydran"
for name in inp lineplot map; do
  copy_files "tests/fuzz/regressions/$name" "$corpus/$name"
done

# Seeds made by the project's programs from the examples.
bash tests/fuzz/make_seeds.sh "$out/driver/hydran" "$out/convert/hydran-convert" \
  "$root/examples" "$corpus"

# The whole program gets half of the time, the three readers a sixth each.
declare -A share=([hydran]=$((seconds / 2)) [inp]=$((seconds / 6)) [lineplot]=$((seconds / 6))
                  [map]=$((seconds / 6)))
declare -A dict=([hydran]=hydran.dict [inp]=inp.dict [map]=map.dict)
cd "$out"
rm -f ./*-crash-* ./*-timeout-* ./*-leak-* ./*-oom-* ./*-slow-unit-* crash-* timeout-* leak-* oom-*
failed=()
for name in hydran inp lineplot map; do
  printf '\n--- fuzzing %s for %d s\n' "$name" "${share[$name]}"
  options=(-artifact_prefix="$out/$name-" -max_total_time="${share[$name]}" -timeout=10
           -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1)
  [ -n "${dict[$name]:-}" ] && options+=(-dict="$root/tests/fuzz/${dict[$name]}")
  # The targets work in scratch folders of their own, so every path given
  # to the fuzzer is absolute; findings land here in build-fuzz.
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "./tests/fuzz/${name}_fuzz" "$corpus/$name" "${options[@]}"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/NAME-crash-* ...)"
  exit 1
fi
echo "fuzzing: no finding in hydran, inp, lineplot and map"
