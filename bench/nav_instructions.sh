#!/bin/sh
# Instruction counts of opening the Choose Section dialog under callgrind
# (load the index, lay out and paint the tree, the full-screen relayout),
# against the target:
#   first opening of a run, and a later one          <= 1,000,000
# Usage: bench/nav_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_nav).
set -eu

build=${1:?usage: nav_instructions.sh BUILD_DIR}
program=""
for candidate in "$build/bench/bench_nav" "$build/bench/nav" "$build/nav"; do
    if [ -x "$candidate" ]; then
        program=$candidate
        break
    fi
done
if [ -z "$program" ]; then
    echo "nav_instructions.sh: no nav program under $build" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "nav_instructions.sh: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

# count OPERATION TARGET: instructions of the one operation the program
# brackets with callgrind's collection toggles.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
        "$program" --once="$1" >"$out/$1.log" 2>&1
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out/$1.log" | tail -n 1)
    if [ -z "$n" ]; then
        echo "$1: no count (see valgrind output below)" >&2
        cat "$out/$1.log" >&2
        status=1
        return
    fi
    verdict=ok
    if [ "$n" -gt "$2" ]; then
        verdict=OVER
        status=1
    fi
    printf '%-18s %10d instructions  target %9d  %s\n' "$1" "$n" "$2" "$verdict"
}

count open 1000000
count reopen 1000000
exit $status
