#!/bin/sh
# Instruction counts of the text engine under callgrind, against the targets:
#   layout of a 65,000-byte article at 240 px              <= 2,000,000
#   first screen drawn after the layout, glyphs cached      <=   700,000
#   first sight of that screen's glyphs (rasterisation:
#     the same paint with no glyph drawn before, less the
#     paint above)                                          <=   600,000
# and, without a target of its own, the text engine's part of a page turn
# (scroll by a page and repaint); the page turn from key to composed screen
# is bench/page_turn.sh. The screen and its first sight are counted at zoom
# 2 as well (the view's surface at twice its pixels), without a target.
# Usage: bench/text_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_text_layout).
set -eu

build=${1:?usage: text_instructions.sh BUILD_DIR}
. "$(dirname "$0")/callgrind.sh"
me=text_instructions.sh
find_program "text_layout program under $build" \
    "$build/bench/bench_text_layout" "$build/bench/text_layout" "$build/text_layout"
need_tools valgrind
counts_begin

# count OPERATION: instructions of the one operation the program brackets
# with callgrind's collection toggles, in $n.
count() {
    callgrind_count "$1"
    [ -n "$n" ] || exit 1
}

count layout
report "layout" "$n" 2000000
count firstscreen
cached=$n
report "first screen, glyphs cached" "$cached" 700000
count firstsight
report "first screen, no glyph seen" "$n" 0
report "first sight (rasterisation)" $((n - cached)) 600000
count scroll
report "page scroll, text engine's part" "$n" 0
callgrind_count firstscreen 2
[ -n "$n" ] || exit 1
cached=$n
report "zoom 2: first screen, glyphs cached" "$cached" 0
callgrind_count firstsight 2
[ -n "$n" ] || exit 1
report "zoom 2: first screen, no glyph seen" "$n" 0
report "zoom 2: first sight (rasterisation)" $((n - cached)) 0
exit $status
