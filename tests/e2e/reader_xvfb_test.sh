#!/usr/bin/env bash
# The reader in a real X display (Xvfb): start the SDL build, page with keys
# and clicks, take a screenshot and compare it with the headless frame of the
# same moves on the desktop's screen (--desktop: no task bar) at the same
# zoom, read the window's name (the article's title, as the headless trace
# gives it), close it with its Exit shortcut and check the saved position.
# usage: reader_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in Xvfb xdotool xwd xprop convert compare; do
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
# window that is still there a moment after one appeared. Its name holds
# the article's title, which xdotool's name search cannot read: the window
# is the program's.
find_window() {
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -1) && [ -n "$window" ] && return 0
    sleep 0.05
  done
  return 1
}
# The window's name as the window manager reads it.
window_name() { xprop -id "$window" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'; }
# The desktop titles a trace gives, one a line.
titles_of() { sed -n 's/^{"ev":"desktop-title","s":"\(.*\)"}$/\1/p' "$1"; }
window=""
find_window || fail "no window of the reader"
sleep 1
find_window || fail "the reader's window went away"

# Two rows down with the direction pad, one page by a tap on the lower half
# of the text (device pixel 100, 250 is window pixel 200, 500 at zoom 2).
xdotool key --window "$window" Down Down || fail "keys did not reach the window"
xdotool mousemove --window "$window" 201 501 click 1 || fail "the click did not reach the window"
printf 'key DOWN\nkey DOWN\ntap 100 250\nsnap %s\n' "$work/headless.png" >"$work/script.txt"
"$program" --headless --desktop --zoom 2 --script "$work/script.txt" --registry "$work/h.reg" \
  --trace "$work/headless.jsonl" 2>/dev/null || fail "headless run failed"
first_title=$(titles_of "$work/headless.jsonl" | sed -n 1p)
case "$first_title" in "Lumavel — "?*) ;; *) fail "no article title in the trace: '$first_title'" ;; esac
[ "$(window_name)" = "$first_title" ] || fail "window name '$(window_name)', expected '$first_title'"
# The window shows the moves once the reader has handled them: on a busy
# machine that takes a moment, so look again for a few seconds.
differing=""
for _ in $(seq 25); do
  sleep 0.2
  xwd -silent -id "$window" | convert xwd:- "$work/window.png"
  differing=$(compare -metric AE "$work/window.png" "$work/headless.png" null: 2>&1 || true)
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

# A window that fits the desktop: at zoom 1 the reader opens on row 15 of
# the first article (the start of a paragraph after one that wraps), then
# its window is made 800 x 300, much wider than a comfortable line: the text
# keeps its measure, centred, and the window's left part is margin. Made
# 400 x 300, the device screen becomes 400 x 300, the column widens to the
# window, the article is laid out again at the new width, and the same
# paragraph starts the top row: the screenshot equals the headless frame of
# a 400 x 300 desktop screen at the row saved on closing, whose top line is
# the line the reader had at the top before.
registry_at() { # row file
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"LastPosition"=dword:%08x\n"Lesson"=dword:00000001\n"FontName"="David CLM"\n' "$1" >"$2"
}
top_glyphs() { # trace: the first glyphs drawn at the top of the text area (the gutter's)
  awk -F'"s":"' '/"ev":"text"/ && /"y":6,/ { split($2, a, "\",\""); print a[1]; if (++n == 8) exit }' "$1" | tr '\n' '|'
}
registry_at 15 "$work/z.reg"
: >"$work/none.txt"
"$program" --headless --desktop --script "$work/none.txt" --registry "$work/z.reg" \
  --trace "$work/before.jsonl" 2>/dev/null || fail "headless run at 240 x 320 failed"
registry_at 15 "$work/z.reg"
"$program" --zoom 1 --registry "$work/z.reg" 2>"$work/err.txt" &
app=$!
window=""
find_window || fail "no window of the reader at zoom 1"
# The window has the program's icon: the largest image of icon group 101.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "no 48 x 48 _NET_WM_ICON"
xdotool windowmove "$window" 0 0
resize_to() { # WxH
  xdotool windowsize "$window" "${1%x*}" "${1#*x}" || fail "the window could not be resized"
  geometry=""
  for _ in $(seq 100); do
    geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
    [ "$geometry" = "$1" ] && break
    sleep 0.05
  done
  [ "$geometry" = "$1" ] || fail "the window is $geometry after resizing, not $1"
  sleep 0.5
}
# The mean of a part of a screenshot: 1 where it is all white.
white_share() { convert "$1" -crop "$2" -colorspace gray -format '%[fx:mean]' info:; }
resize_to 800x300
xwd -silent -id "$window" | convert xwd:- "$work/wide.png"
[ "$(white_share "$work/wide.png" 120x240+0+10)" = "1" ] \
  || fail "text in the left margin of a window much wider than the measure"
resize_to 400x300
xwd -silent -id "$window" | convert xwd:- "$work/resized.png"
[ "$(white_share "$work/resized.png" 120x240+0+10)" != "1" ] \
  || fail "the column did not widen again as the window narrowed"
xdotool key --window "$window" ctrl+q 2>/dev/null || true
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
wait "$app" || fail "the reader ended with an error after the resize"
app=""
row=$(grep -i '"LastPosition"=dword:' "$work/z.reg" | sed 's/.*dword://')
[ -n "$row" ] || fail "no LastPosition saved after the resize"
registry_at "$((16#$row))" "$work/w.reg"
printf 'snap %s\n' "$work/narrowed.png" >"$work/snap.txt"
"$program" --headless --desktop --screen 400x300 --script "$work/snap.txt" --registry "$work/w.reg" \
  --trace "$work/after.jsonl" 2>/dev/null || fail "headless run at 400 x 300 failed"
differing=$(compare -metric AE "$work/resized.png" "$work/narrowed.png" null: 2>&1 || true)
[ "$differing" = "0" ] || fail "the resized window differs from the 400 x 300 frame in $differing pixels"
[ "$((16#$row))" -ne 15 ] || fail "row 15 kept as a number, not the place in the article"
before=$(top_glyphs "$work/before.jsonl")
after=$(top_glyphs "$work/after.jsonl")
[ -n "$before" ] && [ "$before" = "$after" ] || fail "top line '$before' became '$after' (row $row)"

# The next article: the window's name follows, as the headless trace of the
# same key gives it.
chosen_face "$work/n.reg"
chosen_face "$work/nh.reg"
printf 'key RIGHT\n' >"$work/next.txt"
"$program" --headless --desktop --script "$work/next.txt" --registry "$work/nh.reg" \
  --trace "$work/next.jsonl" 2>/dev/null || fail "headless run to the next article failed"
next_title=$(titles_of "$work/next.jsonl" | sed -n 2p)
[ -n "$next_title" ] && [ "$next_title" != "$first_title" ] || fail "no next title in the trace"
"$program" --registry "$work/n.reg" 2>"$work/err.txt" &
app=$!
window=""
find_window || fail "no window of the reader for the next article"
sleep 0.5
[ "$(window_name)" = "$first_title" ] || fail "window name '$(window_name)' at the start"
xdotool key --window "$window" Right || fail "Right did not reach the window"
for _ in $(seq 100); do [ "$(window_name)" = "$next_title" ] && break; sleep 0.05; done
[ "$(window_name)" = "$next_title" ] || fail "window name '$(window_name)' after Right, expected '$next_title'"
xdotool key --window "$window" ctrl+q 2>/dev/null || true
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
wait "$app" || fail "the reader ended with an error after the next article"
app=""
echo "PASS"
