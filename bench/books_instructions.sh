#!/usr/bin/env bash
# Instruction counts of books of your own under callgrind (stable from run to
# run), against the targets:
#   compiling 1 MB of UTF-8 pointed text in the plain form     <= 60 M
#   a word that is not there, searched through a book of 1 MB
#   (16 articles of 64 KiB): from its book file, each article decoded and
#   scanned, and from a compiled text, each copied and scanned
#                                                  <= 1 M per 64 KiB of text
#
#   bench/books_instructions.sh [BUILD_DIR]   (default build-bench, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/callgrind.sh
me=books_instructions.sh
build=${1:-build-bench}
need_tools valgrind

build_bench "$build" bench_books
program=$build/bench/bench_books
counts_begin
"$program" --write-text "$out/book.txt"
"$program" --write-book "$out/book.lumavel"

# count OPERATION FILE: $n instructions, $bytes from the program's line.
count() {
    callgrind_count "$1" "$2"
    [ -n "$n" ] || exit 1
    bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' "$out/$1.log")
}

count compile "$out/book.txt"
report "compile $bytes bytes of text:" "$n" 60000000

count search "$out/book.lumavel"
per=$(awk -v n="$n" -v b="$bytes" 'BEGIN { printf "%d", n * 65536 / b }')
report "search, book file, per 64 KiB:" "$per" 1000000
echo "  ($n instructions for $bytes bytes of text)"

count searchtext "$out/book.txt"
per=$(awk -v n="$n" -v b="$bytes" 'BEGIN { printf "%d", n * 65536 / b }')
report "search, compiled text, per 64 KiB:" "$per" 1000000
echo "  ($n instructions for $bytes bytes of text)"
exit $status
