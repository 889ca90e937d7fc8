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
program="$build/bench/bench_clipboard"
if [ ! -x "$program" ]; then
    echo "clipboard_instructions.sh: no $program" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "clipboard_instructions.sh: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

# count COMMAND: instructions of the one command the program brackets with
# callgrind's collection toggles, in $n.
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

count copy
report "Copy, rich text" "$n" 5000000
count copytext
report "Copy, 8-bit coding" "$n" 0
count append
report "Append after Copy, rich text" "$n" 0
exit $status
