#!/bin/sh
# Instruction counts of opening the Choose Section dialog under callgrind
# (load the index, lay out and paint the tree, the full-screen relayout),
# against the target:
#   first opening of a run, and a later one          <= 1,000,000
# Usage: bench/nav_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose program is BUILD_DIR/bench/bench_nav).
set -eu

build=${1:?usage: nav_instructions.sh BUILD_DIR}
. "$(dirname "$0")/callgrind.sh"
me=nav_instructions.sh
find_program "nav program under $build" "$build/bench/bench_nav" "$build/bench/nav" "$build/nav"
need_tools valgrind
counts_begin

# count OPERATION TARGET: instructions of the one operation the program
# brackets with callgrind's collection toggles.
count() {
    callgrind_count "$1"
    [ -n "$n" ] || return 0
    judge "$n" "$2"
    printf '%-18s %10d instructions  target %9d  %s\n' "$1" "$n" "$2" "$verdict"
}

count open 1000000
count reopen 1000000
exit $status
