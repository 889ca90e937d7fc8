#!/usr/bin/env bash
# Opening a book of your own, counted inside the reader's own process: the
# instructions from a book file of 1 MB (16 articles of 64 KiB) dropped on
# the window to its first painted page (target <= 5 M), read, checked,
# fingerprinted, its index and first article decoded, laid out and drawn;
# then a word that is not in it searched through it (every article decoded
# and scanned: target <= 1 M per 64 KiB) and searched again (Search Again
# after the miss: target <= 0.35 M per 64 KiB).
#
# The reader runs headless under callgrind on its own book, in David CLM,
# with a fresh registry; callgrind starts a new count each time the host
# takes the next script line (page_turn.sh does the same), so each count is
# one line. The script drops the book (its glyphs mostly seen already on
# the program's own pages), goes back to the program's own book, and drops
# it again.
#
# usage: bench/open_book.sh BUILD_DIR
#   BUILD_DIR  a Release build with the benchmarks (BUILD_DIR/lumavel,
#              BUILD_DIR/bench/bench_books)
set -euo pipefail
build=${1:?usage: open_book.sh BUILD_DIR}
program=$build/lumavel
[ -x "$program" ] || { echo "open_book.sh: no $program" >&2; exit 1; }
[ -x "$build/bench/bench_books" ] || { echo "open_book.sh: no $build/bench/bench_books" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "open_book.sh: needs valgrind (scripts/dev.sh installs it)" >&2; exit 1; }
target=5000000

work=$(mktemp -d /tmp/lumavel-open-book-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
"$build/bench/bench_books" --write-book "$work/book.lumavel"
cat >"$work/r.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Orvanet\Lumavel]
"FontName"="David CLM"
REG
word=$("$build/bench/bench_books" --missing-word)
# Lines: 1 drop, 2 back to the own book, 3 drop again, 4 the Search dialog,
# 5 the word, 6 OK: the search and its message, 7 the message closed, 8
# Search Again and its message, 9 closed.
printf 'drop %s\ncommand 139\ndrop %s\ncommand 116\ntype %s\nkey RETURN\nkey RETURN\ncommand 117\nkey RETURN\n' \
  "$work/book.lumavel" "$work/book.lumavel" "$word" >"$work/script.txt"

valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$work/open.out" \
  --dump-before='host::RunNextScriptLine*' \
  "$program" --headless --script "$work/script.txt" --registry "$work/r.reg" \
  >"$work/out.txt" 2>"$work/valgrind.txt" || {
  echo "open_book.sh: the reader failed under callgrind" >&2
  cat "$work/valgrind.txt" >&2
  exit 1
}
grep -q "book.lumavel" "$work/r.reg" || { echo "open_book.sh: the book did not open" >&2; exit 1; }

# Part 1 runs until the first line is taken; part k + 1 is line k.
count_of_line() {
  sed -n 's/^summary: *//p' "$work/open.out.$(($1 + 1))"
}
status=0
first=$(count_of_line 1)
again=$(count_of_line 3)
verdict=ok
[ "$first" -le "$target" ] || { verdict=OVER; status=1; }
printf 'open a 1 MB book file to its first page:  %9d instructions (target <= %d) %s\n' \
  "$first" "$target" "$verdict"
printf 'open it again after the own book:         %9d instructions\n' "$again"
printf 'back to the program'"'"'s own book:           %9d instructions\n' "$(count_of_line 2)"
grep -q 'Not Found!' "$work/out.txt" "$work/r.reg" 2>/dev/null || true
per64() { echo $(( $1 / 16 )); } # 16 articles of 64 KiB
search=$(count_of_line 6)
again=$(count_of_line 8)
verdict=ok
[ "$(per64 "$search")" -le 1000000 ] || { verdict=OVER; status=1; }
printf 'a missing word through it, per 64 KiB:   %9d instructions (target <= 1000000) %s\n' \
  "$(per64 "$search")" "$verdict"
verdict=ok
[ "$(per64 "$again")" -le 350000 ] || { verdict=OVER; status=1; }
printf 'searched again after the miss, per 64 KiB: %7d instructions (target <= 350000) %s\n' \
  "$(per64 "$again")" "$verdict"
exit $status
