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
. "$(dirname "$0")/callgrind.sh"
me=fonts_instructions.sh
find_program "$build/bench/bench_fonts"
need_tools valgrind callgrind_annotate
counts_begin

# count OPERATION TARGET: instructions of the one operation the program
# brackets with callgrind's collection toggles, and of fontconfig's listing
# inside them; TARGET (0: none) applies to the difference.
count() {
    callgrind_count "$1"
    [ -n "$n" ] || return 0
    listing=$(callgrind_annotate --inclusive=yes "$out/$1.out" 2>/dev/null |
        awk '$NF ~ /libfontconfig/ && $0 ~ /:FcFontList / { gsub(",", "", $1); print $1; exit }')
    listing=${listing:-0}
    beyond=$((n - listing))
    if [ "$2" -eq 0 ]; then
        printf '%-9s %10d instructions, fontconfig listing %9d, beyond it %9d  (no target)\n' \
            "$1" "$n" "$listing" "$beyond"
        return
    fi
    judge "$beyond" "$2"
    printf '%-9s %10d instructions, fontconfig listing %9d, beyond it %9d  target %9d  %s\n' \
        "$1" "$n" "$listing" "$beyond" "$2" "$verdict"
}

count open 5000000
count reopen 5000000
count relayout 0
exit $status
