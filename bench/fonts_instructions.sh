#!/bin/sh
# Instruction counts of the Choose Font dialog under callgrind, against the
# target (PERFORMANCE.md):
#   opening the dialog with every installed face listed, beyond
#   fontconfig's own listing (FcFontList)                <= 5,000,000
# for the first opening of a run and a later one; and the relayout after OK
# (ApplyViewFont: new fonts, the article laid out again and painted), which
# is reported without a target.
# Usage: bench/fonts_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_fonts).
set -eu

build=${1:?usage: fonts_instructions.sh BUILD_DIR}
program=$build/bench/bench_fonts
if [ ! -x "$program" ]; then
    echo "fonts_instructions.sh: no $program" >&2
    exit 1
fi
for tool in valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "fonts_instructions.sh: $tool is not installed" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

# count OPERATION TARGET: instructions of the one operation the program
# brackets with callgrind's collection toggles, and of fontconfig's listing
# inside them; TARGET (0: none) applies to the difference.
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
    listing=$(callgrind_annotate --inclusive=yes "$out/$1.out" 2>/dev/null |
        awk '$NF ~ /libfontconfig/ && $0 ~ /:FcFontList / { gsub(",", "", $1); print $1; exit }')
    listing=${listing:-0}
    beyond=$((n - listing))
    if [ "$2" -eq 0 ]; then
        printf '%-9s %10d instructions, fontconfig listing %9d, beyond it %9d  (no target)\n' \
            "$1" "$n" "$listing" "$beyond"
        return
    fi
    verdict=ok
    if [ "$beyond" -gt "$2" ]; then
        verdict=OVER
        status=1
    fi
    printf '%-9s %10d instructions, fontconfig listing %9d, beyond it %9d  target %9d  %s\n' \
        "$1" "$n" "$listing" "$beyond" "$2" "$verdict"
}

count open 5000000
count reopen 5000000
count relayout 0
exit $status
