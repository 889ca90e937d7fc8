#!/usr/bin/env bash
# A page turn of the reader, counted inside its own process: the
# instructions from the Page Down key to the composed screen.
#
# The reader runs headless under callgrind on article 1 of the book, in
# David CLM (the default face), with a fresh registry. callgrind starts a
# new count each time the host takes the next script line, which it does
# only when every queue is idle and the screen has been composed: each count
# is then one line, from its key through the messages it led to, the
# repaint and the composition. The script pages through the article (five
# pages), goes Home and pages through again; the second pass shows glyphs
# from the cache, the first rasterises them on the way (reported, no
# target). It runs at zoom 1 (target <= 250,000 instructions for each turn
# from the cache) and at zoom 2, the screen drawn at twice its pixels
# (target <= 1,000,000).
#
# usage: bench/page_turn.sh BUILD_DIR [PROFILE_DIR]
#   BUILD_DIR    a Release build (BUILD_DIR/lumavel)
#   PROFILE_DIR  keeps the counts there, one callgrind file per line, for
#                callgrind_annotate --inclusive=yes --threshold=100 FILE
set -euo pipefail
build=${1:?usage: page_turn.sh BUILD_DIR [PROFILE_DIR]}
program=$build/lumavel
[ -x "$program" ] || { echo "page_turn.sh: no $program" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "page_turn.sh: needs valgrind (scripts/dev.sh installs it)" >&2; exit 1; }
pages=4 # Page Down presses in each pass: article 1 has five pages

work=$(mktemp -d /tmp/lumavel-page-turn-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
profiles=${2:-$work/profiles}
mkdir -p "$profiles"

cat >"$work/r.reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Orvanet\Lumavel]
"FontName"="David CLM"
EOF
{
  for _ in $(seq "$pages"); do echo "key NEXT"; done
  echo "key HOME"
  for _ in $(seq "$pages"); do echo "key NEXT"; done
} >"$work/script.txt"
lines=$((2 * pages + 1))

# count_of_line ZOOM LINE: part 1 runs until the first line is taken; part
# k + 1 is line k.
count_of_line() {
  local file=$profiles/turn-$1.out.$(($2 + 1))
  [ -f "$file" ] || { echo "page_turn.sh: no count for script line $2 ($file)" >&2; exit 1; }
  sed -n 's/^summary: *//p' "$file"
}

status=0
for zoom in 1 2; do
  target=250000
  [ "$zoom" = 2 ] && target=1000000
  rm -f "$profiles"/turn-"$zoom".out*
  cp "$work/r.reg" "$work/r$zoom.reg"
  valgrind --tool=callgrind --compress-strings=no --callgrind-out-file="$profiles/turn-$zoom.out" \
    --dump-before='host::RunNextScriptLine*' \
    "$program" --headless --zoom "$zoom" --script "$work/script.txt" --registry "$work/r$zoom.reg" \
    >"$work/out.txt" 2>"$work/valgrind.txt" || {
    echo "page_turn.sh: the reader failed under callgrind at zoom $zoom" >&2
    cat "$work/valgrind.txt" >&2
    exit 1
  }
  worst=0
  for line in $(seq "$lines"); do
    n=$(count_of_line "$zoom" "$line")
    if [ "$line" -le "$pages" ]; then
      printf 'zoom %d, page turn %d, glyphs seen first:  %9d instructions (no target)\n' \
        "$zoom" "$line" "$n"
    elif [ "$line" -gt $((pages + 1)) ]; then
      verdict=ok
      if [ "$n" -gt "$target" ]; then verdict=OVER; status=1; fi
      [ "$n" -gt "$worst" ] && worst=$n
      printf 'zoom %d, page turn %d, glyphs cached:      %9d instructions (target <= %d) %s\n' \
        "$zoom" $((line - pages - 1)) "$n" "$target" "$verdict"
    fi
  done
  printf 'zoom %d, largest page turn, glyphs cached: %9d instructions (target <= %d)\n' \
    "$zoom" "$worst" "$target"
done
[ -n "${2:-}" ] && echo "profiles: $profiles/turn-ZOOM.out.N (N - 1 is the script line)"
exit $status
