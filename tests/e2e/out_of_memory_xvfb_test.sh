#!/usr/bin/env bash
# Running out of memory in a real window (Xvfb): the Choose Section session
# with bookmarks, every heap allocation of it failing in turn. Each run ends
# with exit code 0 and no sanitizer report; the message comes at most once
# and nothing is drawn or opened after it was answered (the window host
# ends the program from inside the dialog's loop); the stored bookmarks are
# left as they were.
# usage: out_of_memory_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/dev.sh installs it)"
  exit 77
fi

xvfb_prefix=lumavel-oom-xvfb
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/err.txt" 2>/dev/null; exit 1; }

start_xvfb || fail "Xvfb did not start"
supp="$(dirname "$0")/../host/lsan.supp"
[ -f "$supp" ] && export LSAN_OPTIONS="suppressions=$supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

stored() { # FILE
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n"Bookmarks"=hex:02,00,03,00,00,00\n' >"$1"
}
printf 'command 119\ntap 225 34\nclose\ncommand 119\ntap 190 50\n' >"$work/script.txt"
answered='"text":"There is not enough memory, aborting","buttons":"ok","icon":"hand","answer":"ok"}'
message='"text":"There is not enough memory, aborting","buttons":"ok","icon":"hand"}'

run() { # [--fail-alloc N]
  stored "$work/r.reg"
  "$program" --zoom 1 --registry "$work/r.reg" --script "$work/script.txt" \
    --trace "$work/t.jsonl" "$@" 2>"$work/err.txt"
}

run || fail "the session without a failure ended with an error"
count=$(sed -n 's/^{"ev":"heap","allocations":\([0-9]*\)}$/\1/p' "$work/t.jsonl")
[ -n "$count" ] && [ "$count" -gt 10 ] || fail "the run did not say its allocations ('$count')"

shown=0
for n in $(seq 1 "$count"); do
  run --fail-alloc "$n" || fail "--fail-alloc $n: exit status $?"
  if grep -q 'Sanitizer\|runtime error' "$work/err.txt"; then fail "--fail-alloc $n: sanitizer report"; fi
  times=$(grep -cF "$message" "$work/t.jsonl" || true)
  [ "$times" -le 1 ] || fail "--fail-alloc $n: the message came $times times"
  if [ "$times" = 1 ]; then
    shown=$((shown + 1))
    after=$(sed -n "/$(printf '%s' "$answered" | sed 's/[][\.*^$/]/\\&/g')/,\$p" "$work/t.jsonl" |
      tail -n +2 | grep -v '^{"ev":"heap"' | head -1 || true)
    [ -z "$after" ] || fail "--fail-alloc $n: after the message: $after"
  fi
  grep -qi '^"Bookmarks"=hex:02,00,03,00,00,00' "$work/r.reg" \
    || fail "--fail-alloc $n: the bookmarks were not kept: $(grep -i Bookmarks "$work/r.reg")"
done
[ "$shown" -gt 0 ] || fail "no allocation failure was told"
echo "PASS: $count allocations, the message at $shown of them"
