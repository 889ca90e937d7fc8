#!/usr/bin/env bash
# Instruction counts of the content store, by callgrind (stable from run to
# run): the decoder per output byte on a 64 KiB article of pointed Hebrew
# (target <= 8), the whole `bookc pack` process on that article (target
# <= 100 M), and the packed size against greedy longest-match packing
# (target: the smallest the format allows, an optimal parse checked against
# brute force in the tests; greedy packing is 1 to 2.6% larger).
#
#   bench/content_instructions.sh [BUILD_DIR]   (default build-bench, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/callgrind.sh
build=${1:-build-bench}
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

build_bench "$build" bookc bench_content

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_content" --write-article "$work/article.bin"
"$build/bookc" pack "$work/article.bin" "$work/article.pdb"
bytes=$(stat -c %s "$work/article.bin")

# Instructions inside UnCompress only (allocation included), for one decode.
valgrind --tool=callgrind --callgrind-out-file="$work/decode.out" --toggle-collect='UnCompress*' \
    "$build/bench/bench_content" --decode "$work/article.pdb" 2>"$work/decode.log"
decode=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/decode.log")

# The whole packing process, start-up and file writing included.
valgrind --tool=callgrind --callgrind-out-file="$work/pack.out" \
    "$build/bookc" pack "$work/article.bin" "$work/again.pdb" 2>"$work/pack.log"
pack=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/pack.log")

awk -v d="$decode" -v n="$bytes" 'BEGIN { printf "decode: %d instructions for %d bytes = %.2f per output byte (target <= 8)\n", d, n, d / n }'
awk -v p="$pack" 'BEGIN { printf "bookc pack: %.1f M instructions, whole process (target <= 100 M)\n", p / 1e6 }'
"$build/bench/bench_content" --sizes
echo "(target: the smallest the format allows; greedy is 1 to 2.6% larger)"
