#!/bin/sh
# Instruction counts of the text engine under callgrind, against the targets:
#   layout of a 65,000-byte article at 240 px      <= 7,000,000
#   first screen drawn after the layout             <=   700,000
#   a page turn (scroll and repaint)                <=   500,000
# Usage: bench/text_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_text_layout).
set -eu

build=${1:?usage: text_instructions.sh BUILD_DIR}
program=""
for candidate in "$build/bench/bench_text_layout" "$build/bench/text_layout" "$build/text_layout"; do
    if [ -x "$candidate" ]; then
        program=$candidate
        break
    fi
done
if [ -z "$program" ]; then
    echo "text_instructions.sh: no text_layout program under $build" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "text_instructions.sh: valgrind is not installed" >&2; exit 1; }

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

count layout 7000000
count firstscreen 700000
count pageturn 500000
exit $status
