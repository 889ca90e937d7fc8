#!/usr/bin/env bash
# Instruction counts of the search engine under callgrind (stable from run
# to run), against the targets:
#   a word not in the book, 64 KiB article decoded and scanned  <= 1 M
#   a word not in the built book, its four articles decoded and scanned
#                                                  <= 1 M per 64 KiB of text
# and, for the bound on "*" (no target of its own: the figures show the work
# grows with the article times the pattern, never faster):
#   33 bytes of stars and letters, 65,000-byte article
#   33 letters, one 65,000-byte paragraph of near misses (the worst case),
#   with stars, and at a quarter of the length
#
#   bench/search_instructions.sh [BUILD_DIR]   (default build-bench, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/callgrind.sh
build=${1:-build-bench}
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

build_bench "$build" bench_search lumavel_book

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# count NAME [ARGUMENT]: instructions between the program's toggles; sets
# $n, and $bytes from the program's "bytes N" line.
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --collect-atstart=no \
        "$build/bench/bench_search" --once="$1" "${@:2}" >"$work/$1.txt" 2>"$work/$1.log" || {
        echo "$1: the run failed" >&2
        cat "$work/$1.txt" "$work/$1.log" >&2
        exit 1
    }
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/$1.log" | tail -n 1)
    bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' "$work/$1.txt")
}

verdict() { # figure target
    if awk -v f="$1" -v t="$2" 'BEGIN { exit !(f <= t) }'; then echo ok; else status=1; echo OVER; fi
}

count notfound
printf '%-34s %10d instructions for %d bytes   target <= 1000000  %s\n' \
    "missing word, 64 KiB article:" "$n" "$bytes" "$(verdict "$n" 1000000)"
count scan
printf '%-34s %10d instructions (%.2f per byte)\n' "  of which the scan:" "$n" \
    "$(awk -v n="$n" -v b="$bytes" 'BEGIN { print n / b }')"

count book "$build/book"
per=$(awk -v n="$n" -v b="$bytes" 'BEGIN { printf "%d", n * 65536 / b }')
printf '%-34s %10d instructions for %d bytes = %d per 64 KiB   target <= 1000000  %s\n' \
    "missing word, the built book:" "$n" "$bytes" "$per" "$(verdict "$per" 1000000)"

count wildcard
printf '%-34s %10d instructions for %d bytes (%.1f per byte)\n' "33 bytes of * and letters:" \
    "$n" "$bytes" "$(awk -v n="$n" -v b="$bytes" 'BEGIN { print n / b }')"
for what in nearmiss nearmissstars nearmissquarter; do
    count "$what"
    printf '%-34s %10d instructions for %d bytes (%.1f per byte)\n' "$what:" "$n" "$bytes" \
        "$(awk -v n="$n" -v b="$bytes" 'BEGIN { print n / b }')"
done
exit $status
