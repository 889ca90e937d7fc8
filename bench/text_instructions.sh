#!/bin/sh
# Instruction counts of the text engine under callgrind, against the targets:
#   layout of a 65,000-byte article at 240 px              <= 7,000,000
#   first screen drawn after the layout, glyphs cached      <=   700,000
#   first sight of that screen's glyphs (rasterisation:
#     the same paint with no glyph drawn before, less the
#     paint above)                                          <=   600,000
# and, without a target of its own, the text engine's part of a page turn
# (scroll by a page and repaint); the page turn from key to composed screen
# is bench/page_turn.sh.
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

# count OPERATION: instructions of the one operation the program brackets
# with callgrind's collection toggles, in $n.
count() {
    n=""
    valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
        "$program" --once="$1" >"$out/$1.log" 2>&1
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out/$1.log" | tail -n 1)
    if [ -z "$n" ]; then
        echo "$1: no count (see valgrind output below)" >&2
        cat "$out/$1.log" >&2
        exit 1
    fi
}

# report NAME COUNT TARGET (0: no target)
report() {
    if [ "$3" -eq 0 ]; then
        printf '%-34s %10d instructions  (no target)\n' "$1" "$2"
        return
    fi
    verdict=ok
    if [ "$2" -gt "$3" ]; then
        verdict=OVER
        status=1
    fi
    printf '%-34s %10d instructions  target %9d  %s\n' "$1" "$2" "$3" "$verdict"
}

count layout
report "layout" "$n" 7000000
count firstscreen
cached=$n
report "first screen, glyphs cached" "$cached" 700000
count firstsight
report "first screen, no glyph seen" "$n" 0
report "first sight (rasterisation)" $((n - cached)) 600000
count scroll
report "page scroll, text engine's part" "$n" 0
exit $status
