#!/usr/bin/env bash
# Runs the command examples of the documents as a user following them
# would, and fails when one does not work as its text says.
#
#   run_examples.sh SOURCE_DIR PROGRAM_PATH VIEW_LAYOUT DOCUMENT...
#
# A command example is a line "$ COMMAND" in a ```console block, or a
# block indented by four spaces whose first line is one. The lines shown
# after a command in a console block (up to the next command) are its
# output: each must be a line of what it writes (standard output and
# error together, trailing blanks aside), in that order; "..." stands for
# lines left out. Every command must end with status 0 (an example of a
# refusal shows it with "|| echo status $?"). Other blocks (```text, plain
# ``` or indented lines without "$ ") are shown, never run.
#
# Each document runs in a scratch folder of its own that holds copies of
# examples/*.dat, its commands in order (a later one may use what an
# earlier one wrote), with the built programs first on PATH. Commands of
# hydran-view are left out when it was built without the automatic layout
# (VIEW_LAYOUT 0).
set -u
source_dir=$1
program_path=$2
view_layout=$3
shift 3

failures=0
ran=0

# The commands of a document, one record per command: the command, then
# its expected lines, separated by the unit separator \037, records by \036.
commands_of() {
  awk '
    function flush() {
      if (cmd != "") printf "%s%s\036", cmd, expect
      cmd = ""; expect = ""
    }
    BEGIN { fence = "" }
    /^```/ {
      if (fence == "") { fence = substr($0, 4); gsub(/[ \t]/, "", fence); if (fence == "") fence = "plain"; next }
      flush(); fence = ""; next
    }
    fence == "console" {
      if ($0 ~ /^\$ /) { flush(); cmd = substr($0, 3); next }
      if (cmd != "" && $0 !~ /^[ \t]*$/) expect = expect "\037" $0
      next
    }
    fence != "" { next }
    /^    \$ / { flush(); cmd = substr($0, 7); flush(); next }
    END { flush() }
  ' "$1"
}

for document in "$@"; do
  name=${document#"$source_dir"/}
  work=$(mktemp -d)
  cp "$source_dir"/examples/*.dat "$work"/
  while IFS= read -r -d $'\036' record; do
    command=${record%%$'\037'*}
    expected=()
    if [[ "$record" == *$'\037'* ]]; then
      IFS=$'\037' read -r -a expected <<< "${record#*$'\037'}"
    fi
    if [ "$view_layout" = 0 ] && [[ "$command" == *hydran-view* ]]; then
      echo "skipped (no automatic layout): $name: \$ $command"
      continue
    fi
    ran=$((ran + 1))
    output=$(cd "$work" && PATH="$program_path:$PATH" HYDRAN_NO_SPOOLER=1 bash -c "$command" 2>&1 < /dev/null)
    status=$?
    if [ "$status" -ne 0 ]; then
      echo "FAIL $name: \$ $command"
      echo "     ended with status $status:"
      printf '%s\n' "$output" | tail -5 | sed 's/^/       /'
      failures=$((failures + 1))
      continue
    fi
    # The expected lines, in order, among the lines written.
    mapfile -t written < <(printf '%s\n' "$output" | sed 's/[[:space:]]*$//')
    at=0
    for line in "${expected[@]}"; do
      line=$(printf '%s' "$line" | sed 's/[[:space:]]*$//')
      [ "$line" = "..." ] && continue
      while [ "$at" -lt "${#written[@]}" ] && [ "${written[$at]}" != "$line" ]; do at=$((at + 1)); done
      if [ "$at" -ge "${#written[@]}" ]; then
        echo "FAIL $name: \$ $command"
        echo "     does not write (in this order): $line"
        failures=$((failures + 1))
        break
      fi
      at=$((at + 1))
    done
  done < <(commands_of "$document")
  rm -rf "$work"
done

echo "$ran command examples run, $failures failed"
[ "$ran" -gt 0 ] && [ "$failures" -eq 0 ]
