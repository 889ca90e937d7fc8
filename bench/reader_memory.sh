#!/usr/bin/env bash
# Peak resident memory of the reader with an article of nearly 64 KiB: the
# book is built again with article 1 made of its own paragraphs repeated
# until the article is as long as the format allows, a reader is built on
# those containers, and it is started headless, paged to the end of the
# article and closed. Target: <= 21 MB (PERFORMANCE.md).
# usage: bench/reader_memory.sh BUILD_DIR   (a build that has bookc)
set -euo pipefail
# At most 6 build jobs: the machine is shared with other work.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6
build=${1:?usage: reader_memory.sh BUILD_DIR}
source=$(cd "$(dirname "$0")/.." && pwd)
bookc=$build/bookc
work=$(mktemp -d /tmp/lumavel-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work

# A registry with a chosen face, so that the reader opens on the book rather
# than on the first start's Choose Font dialog.
chosen_face() { # FILE
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n' >"$1"
}

# Article 1 with its body (everything after the subtitle record) k times.
make_book() {
  rm -rf "$work/book" "$work/out"
  mkdir -p "$work/book" "$work/out"
  cp "$source"/book/*.txt "$work/book/"
  local a1=$source/book/article1.txt
  local body_start
  body_start=$(grep -n '^\.p' "$a1" | head -1 | cut -d: -f1)
  head -n $((body_start - 1)) "$a1" >"$work/book/article1.txt"
  for _ in $(seq "$1"); do
    tail -n +"$body_start" "$a1" >>"$work/book/article1.txt"
    echo >>"$work/book/article1.txt"
  done
  "$bookc" build "$work/book" "$work/out" >/dev/null 2>&1
}

# The most repetitions that still build (an article stays below 64 KiB).
k=1
while make_book $((k + 1)); do k=$((k + 1)); done
make_book "$k"
"$bookc" unpack "$work/out/1001.bin" "$work/article1.bin"
size=$(stat -c %s "$work/article1.bin")

cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DLUMAVEL_TESTS=OFF \
  -DLUMAVEL_BENCH=OFF -DLUMAVEL_CONTENT_DIR="$work/out" >/dev/null
cmake --build "$work/build" --target lumavel -j"$jobs" >/dev/null

chosen_face "$work/r.reg"
printf 'key END\nkey HOME\n' >"$work/script.txt"
peak=$(/usr/bin/time -f '%M' "$work/build/lumavel" --headless --script "$work/script.txt" \
  --registry "$work/r.reg" 2>&1 >/dev/null | tail -1)
printf 'article 1: %d bytes of text\n' "$size"
printf 'peak resident memory: %d KB (target <= 21504)\n' "$peak"
