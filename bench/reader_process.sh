#!/usr/bin/env bash
# The whole reader, headless, measured as a person would start it: start,
# first painted frame, close with the settings saved. Prints
#   - instructions of the whole process (callgrind; target <= 60 M),
#   - wall time of the whole process (best of 20; target <= 35 ms),
#   - peak resident memory (target <= 21 MB).
# A page turn is counted inside the process by bench/page_turn.sh.
# usage: bench/reader_process.sh BUILD_DIR   (a Release or RelWithDebInfo build)
set -euo pipefail
build=${1:?usage: reader_process.sh BUILD_DIR}
program=$build/lumavel
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/dev.sh installs it)"; exit 1; }
done
work=$(mktemp -d /tmp/lumavel-process-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work

run() { # script text; a fresh registry each time
  rm -f "$work/r.reg"*
  printf '%b' "$1" >"$work/s.txt"
  "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" "${@:2}"
}

instructions() { # script text
  rm -f "$work/r.reg"* "$work"/callgrind.*
  printf '%b' "$1" >"$work/s.txt"
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" >/dev/null 2>"$work/vg.txt"
  grep -E '^summary:|^totals:' "$work/callgrind.out" | head -1 | awk '{print $2}'
}

start=$(instructions "")

best=""
for _ in $(seq 20); do
  t0=$(date +%s%N)
  run ""
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done

rm -f "$work/r.reg"*
printf '' >"$work/s.txt"
peak=$(/usr/bin/time -f '%M' "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" 2>&1 >/dev/null | tail -1)

printf 'whole process (start, first frame, close): %d instructions (target <= 60000000)\n' "$start"
printf 'wall time, best of 20:                      %d ms (target <= 35)\n' "$best"
printf 'peak resident memory:                       %d KB (target <= 21504)\n' "$peak"
