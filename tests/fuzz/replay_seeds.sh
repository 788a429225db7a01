#!/usr/bin/env bash
# Runs each reader fuzz target, without libFuzzer, on the seeds made from
# the examples: a target that no longer builds against its reader, or that
# finds a fault on a plain example, fails here and not first in CI's fuzzing.
#   replay_seeds.sh HYDRAN HYDRAN_CONVERT EXAMPLES_DIR REPLAY_DIR
set -euo pipefail
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
bash "$(dirname "$0")/make_seeds.sh" "$1" "$2" "$3" "$corpus"
for kind in inp map lineplot; do
  "$4/${kind}_replay" "$corpus/$kind"/*
done
