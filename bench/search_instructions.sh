#!/usr/bin/env bash
# Instruction counts of the search engine under callgrind (stable from run
# to run), against the targets:
#   a word not in the book, 64 KiB article decoded and scanned  <= 1 M
#   a word not in the built book, its four articles decoded and scanned
#                                                  <= 1 M per 64 KiB of text
#   the Search command for a word in none of four articles of 64 KiB, and in
#   the built book (RunSearch: every article but the one shown decoded)
#                                                  <= 1 M per 64 KiB of text
#   Search Again after that miss (the decoded articles kept)
#                                                  <= 0.35 M per 64 KiB, and
#   below grep -P on the same four articles as UTF-8, in the same run: the
#   letters alone (which skips no point), the letters with the marks after
#   them passed over, and each letter with its dagesh and dot forms too (the
#   search the reader does); grep's start (on an empty file) taken off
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

per64() { awk -v n="$1" -v b="$2" 'BEGIN { printf "%d", n * 65536 / b }'; }

count first
per=$(per64 "$n" "$bytes")
printf '%-34s %10d instructions for %d bytes = %d per 64 KiB   target <= 1000000  %s\n' \
    "Search, four 64 KiB articles:" "$n" "$bytes" "$per" "$(verdict "$per" 1000000)"
count again
again=$(per64 "$n" "$bytes")
printf '%-34s %10d instructions for %d bytes = %d per 64 KiB   target <= 350000  %s\n' \
    "Search Again after the miss:" "$n" "$bytes" "$again" "$(verdict "$again" 350000)"
count bookfirst "$build/book"
per=$(per64 "$n" "$bytes")
printf '%-34s %10d instructions for %d bytes = %d per 64 KiB   target <= 1000000  %s\n' \
    "Search, the built book:" "$n" "$bytes" "$per" "$(verdict "$per" 1000000)"
count bookagain "$build/book"
per=$(per64 "$n" "$bytes")
printf '%-34s %10d instructions for %d bytes = %d per 64 KiB   target <= 350000  %s\n' \
    "Search Again, the built book:" "$n" "$bytes" "$per" "$(verdict "$per" 350000)"

# grep -P on the four articles of "first" as UTF-8.
if printf 'x\n' | grep -qP 'x' 2>/dev/null; then
    "$build/bench/bench_search" --once=utf8 "$work" >"$work/utf8.txt"
    ring=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' "$work/utf8.txt")
    : >"$work/empty.txt"
    full=$(cat "$work/pattern.txt")
    letters=$(printf '%s' "$full" | LC_ALL=C.UTF-8 sed 's/\[\(.\)[^]]*\]/\1/g; s/\\p{M}\*//g')
    marks=$(printf '%s' "$full" | LC_ALL=C.UTF-8 sed 's/\[\(.\)[^]]*\]/\1/g')
    grepcount() { # PATTERN FILE: instructions of grep -P -c PATTERN FILE
        LC_ALL=C.UTF-8 valgrind --tool=callgrind --callgrind-out-file="$work/grep.out" \
            grep -P -c "$1" "$2" >"$work/grep.txt" 2>"$work/grep.log" || true
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/grep.log" | tail -n 1
    }
    for kind in letters marks full; do
        eval "pattern=\$$kind"
        whole=$(grepcount "$pattern" "$work/text.txt")
        start=$(grepcount "$pattern" "$work/empty.txt")
        LC_ALL=C.UTF-8 grep -P -c "$pattern" "$work/text.txt" >"$work/hits.txt" || true
        per=$(per64 $((whole - start)) "$ring")
        printf '%-34s %10d instructions = %d per 64 KiB (%s lines found); Search Again %s\n' \
            "grep -P, $kind:" $((whole - start)) "$per" "$(cat "$work/hits.txt")" \
            "$(if [ "$again" -lt "$per" ]; then echo below; else echo NOT below; fi)"
    done
else
    echo "grep -P is not available: no comparison"
fi

count wildcard
printf '%-34s %10d instructions for %d bytes (%.1f per byte)\n' "33 bytes of * and letters:" \
    "$n" "$bytes" "$(awk -v n="$n" -v b="$bytes" 'BEGIN { print n / b }')"
for what in nearmiss nearmissstars nearmissquarter; do
    count "$what"
    printf '%-34s %10d instructions for %d bytes (%.1f per byte)\n' "$what:" "$n" "$bytes" \
        "$(awk -v n="$n" -v b="$bytes" 'BEGIN { print n / b }')"
done
exit $status
