#!/bin/sh
# Instruction counts of Copy and Append to ClipBoard under callgrind, for an
# article of nearly 64 KiB, against the target:
#   Copy (plain text, rich-text body, clipboard), Unicode letters  <= 5,000,000
# and, without targets of their own, the same Copy in the 8-bit coding and
# an Append of the article after a Copy of it.
# Usage: bench/clipboard_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_clipboard).
set -eu

build=${1:?usage: clipboard_instructions.sh BUILD_DIR}
. "$(dirname "$0")/callgrind.sh"
me=clipboard_instructions.sh
find_program "$build/bench/bench_clipboard"
need_tools valgrind
counts_begin

# count COMMAND: instructions of the one command the program brackets with
# callgrind's collection toggles, in $n.
count() {
    callgrind_count "$1"
    [ -n "$n" ] || exit 1
}

count copy
report "Copy, rich text" "$n" 5000000
count copytext
report "Copy, 8-bit coding" "$n" 0
count append
report "Append after Copy, rich text" "$n" 0
exit $status
