#!/bin/sh
# Instruction counts of the text engine under callgrind, against the targets:
#   layout of a 65,000-byte article at 240 px              <= 2,000,000
#   first screen drawn after the layout, glyphs cached      <=   700,000
#   first sight of that screen's glyphs (rasterisation:
#     the same paint with no glyph drawn before, less the
#     paint above)                                          <= 1,300,000
#     and below the Pango/cairo peer's first draw of the same screen at
#     the same pixel size (bench/peer/pango_first_draw.cpp, warm)
# and, without a target of its own, the text engine's part of a page turn
# (scroll by a page and repaint); the page turn from key to composed screen
# is bench/page_turn.sh. The screen and its first sight are counted at zoom
# 2 as well (the view's surface at twice its pixels), and the peer at both
# zooms. The peer is built where pangocairo's headers are installed;
# libpango1.0-dev is installed here when missing (no test needs it), and
# without it the peer is not counted.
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
sight=$((n - cached))
report "first sight (rasterisation)" "$sight" 1300000
count scroll
report "page scroll, text engine's part" "$n" 0
callgrind_count firstscreen 2
[ -n "$n" ] || exit 1
cached=$n
report "zoom 2: first screen, glyphs cached" "$cached" 0
callgrind_count firstsight 2
[ -n "$n" ] || exit 1
report "zoom 2: first screen, no glyph seen" "$n" 0
sight2=$((n - cached))
report "zoom 2: first sight (rasterisation)" "$sight2" 0

# The peer: built on demand in the same build folder.
peer=$build/bench/bench_pango_peer
if [ ! -x "$peer" ]; then
    if ! pkg-config --exists pangocairo; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        echo "installing libpango1.0-dev for the peer" >&2
        { $sudo apt-get update -qq &&
            $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
                --no-install-recommends libpango1.0-dev; } >&2 || true
    fi
    if pkg-config --exists pangocairo; then
        cmake -S "$(dirname "$0")/.." -B "$build" >/dev/null &&
            cmake --build "$build" --target bench_pango_peer -j2 >/dev/null || true
    fi
fi
if [ ! -x "$peer" ]; then
    echo "Pango/cairo peer: not counted (pangocairo could not be installed)"
    exit $status
fi
"$program" --once=screentext "$out/screen.jsonl" >/dev/null
# peer_count ZOOM WHICH: the peer's draw (first or again) in $n.
peer_count() {
    n=""
    valgrind --tool=callgrind --callgrind-out-file="$out/peer-$1-$2.out" --collect-atstart=no \
        "$peer" "$out/screen.jsonl" "$1" --once="$2" >"$out/peer-$1-$2.log" 2>&1
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out/peer-$1-$2.log" | tail -n 1)
    [ -n "$n" ] || { cat "$out/peer-$1-$2.log" >&2; exit 1; }
}
# peer_against ZOOM SIGHT PREFIX: the peer's first draw and its own first
# sight at the zoom, and the reader's first sight SIGHT against the draw.
peer_against() {
    peer_count "$1" first
    peer_first=$n
    peer_count "$1" again
    report "${3}peer (Pango/cairo) first draw" "$peer_first" 0
    report "${3}peer's own first sight" $((peer_first - n)) 0
    report "${3}first sight against the peer" "$2" "$peer_first"
}
peer_against 1 "$sight" ""
peer_against 2 "$sight2" "zoom 2: "
exit $status
