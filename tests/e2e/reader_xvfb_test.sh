#!/usr/bin/env bash
# The reader in a real X display (Xvfb): start the SDL build, page with keys
# and clicks, take a screenshot and compare it with the headless frame of the
# same moves, close it with its Exit shortcut and check the saved position.
# usage: reader_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in Xvfb xdotool xwd convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/dev.sh installs it)"
    exit 77
  fi
done

xvfb_prefix=lumavel-reader-xvfb
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/err.txt" 2>/dev/null; exit 1; }

start_xvfb || fail "Xvfb did not start"
supp="$(dirname "$0")/../host/lsan.supp"
[ -f "$supp" ] && export LSAN_OPTIONS="suppressions=$supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A registry with a chosen face, so that the reader opens on the book rather
# than on the first start's Choose Font dialog.
chosen_face() { # FILE
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n' >"$1"
}
chosen_face "$work/r.reg"
chosen_face "$work/h.reg"
"$program" --zoom 2 --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
# SDL may replace its first window while it sets up drawing: take the
# window that is still there a moment after one appeared.
find_window() {
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Lumavel$' 2>/dev/null | tail -1) && [ -n "$window" ] && return 0
    sleep 0.05
  done
  return 1
}
window=""
find_window || fail "no window titled Lumavel"
sleep 1
find_window || fail "the window titled Lumavel went away"

# Two rows down with the direction pad, one page by a tap on the lower half
# of the text (device pixel 100, 250 is window pixel 200, 500 at zoom 2).
xdotool key --window "$window" Down Down || fail "keys did not reach the window"
xdotool mousemove --window "$window" 201 501 click 1 || fail "the click did not reach the window"
printf 'key DOWN\nkey DOWN\ntap 100 250\nsnap %s\n' "$work/headless.png" >"$work/script.txt"
"$program" --headless --script "$work/script.txt" --registry "$work/h.reg" 2>/dev/null \
  || fail "headless run failed"
convert "$work/headless.png" -scale 200% "$work/scaled.png"
# The window shows the moves once the reader has handled them: on a busy
# machine that takes a moment, so look again for a few seconds.
differing=""
for _ in $(seq 25); do
  sleep 0.2
  xwd -silent -id "$window" | convert xwd:- "$work/window.png"
  differing=$(compare -metric AE "$work/window.png" "$work/scaled.png" null: 2>&1 || true)
  [ "$differing" = "0" ] && break
done
[ "$differing" = "0" ] || fail "screenshot differs from the headless frame in $differing pixels"

# Exit with its shortcut: the settings are saved on the way out.
# The reader may be gone before xdotool sends the key releases, which it
# then reports as an error: whether the reader ended is what counts.
xdotool key --window "$window" ctrl+q 2>/dev/null || true
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then fail "the reader did not close on Ctrl+Q"; fi
wait "$app" || fail "the reader ended with an error"
app=""
grep -qi '"LastPosition"=dword:' "$work/r.reg" || fail "no LastPosition saved"
saved=$(grep -i '"LastPosition"=dword:' "$work/r.reg" | sed 's/.*dword://')
headless=$(grep -i '"LastPosition"=dword:' "$work/h.reg" | sed 's/.*dword://')
[ "$saved" = "$headless" ] || fail "saved position $saved, headless run saved $headless"
[ "$((16#$saved))" -gt 2 ] || fail "the tap did not page (position $saved)"
echo "PASS"
