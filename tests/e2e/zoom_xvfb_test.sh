#!/usr/bin/env bash
# The zoom in a real X display (Xvfb): the default follows the display's
# dpi; Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel change it live while the
# window keeps its size, the device screen becomes the window divided by the
# zoom and the reader keeps its place (the same line at the top); the
# window's size, place and zoom come back at the next start.
# usage: zoom_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in Xvfb xdotool xwd convert compare identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/dev.sh installs it)"
    exit 77
  fi
done

xvfb_prefix=lumavel-zoom-xvfb
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/err.txt" 2>/dev/null; exit 1; }

start_xvfb || fail "Xvfb did not start"
supp="$(dirname "$0")/../host/lsan.supp"
[ -f "$supp" ] && export LSAN_OPTIONS="suppressions=$supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

registry_at() { # row file
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"LastPosition"=dword:%08x\n"Lesson"=dword:00000001\n"FontName"="David CLM"\n' "$1" >"$2"
}
top_glyphs() { # trace: the first glyphs drawn at the top of the text area (the gutter's)
  awk -F'"s":"' '/"ev":"text"/ && /"y":6,/ { split($2, a, "\",\""); print a[1]; if (++n == 8) exit }' "$1" | tr '\n' '|'
}
find_window() {
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | tail -1) && [ -n "$window" ] && return 0
    sleep 0.05
  done
  return 1
}
geometry_is() { # WxH: waits until the window has that size
  for _ in $(seq 100); do
    [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
# A screenshot of the window once it has settled: the same twice in a row
# (on a busy machine the reader may take a moment over a new zoom).
shot() { # file
  xwd -silent -id "$window" | convert xwd:- "$1"
  for _ in $(seq 25); do
    sleep 0.2
    xwd -silent -id "$window" | convert xwd:- "$work/settling.png"
    [ "$(compare -metric AE "$1" "$work/settling.png" null: 2>&1 || true)" = "0" ] && return 0
    mv "$work/settling.png" "$1"
  done
  return 0
}
close_reader() {
  xdotool key --window "$window" ctrl+q 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  wait "$app" || fail "the reader ended with an error"
  app=""
}
saved_row() {
  local row
  row=$(grep -i '"LastPosition"=dword:' "$work/r.reg" | sed 's/.*dword://')
  [ -n "$row" ] || fail "no LastPosition saved"
  echo $((16#$row))
}
# The screenshot against the headless frame of the desktop's device screen
# WxH at the zoom, from the row the reader saved: the frame's pixels lie in
# the window's top left corner.
same_as_headless() { # zoom WxH shot
  registry_at "$(saved_row)" "$work/h.reg"
  printf 'snap %s\n' "$work/headless.png" >"$work/snap.txt"
  "$program" --headless --desktop --zoom "$1" --screen "$2" --script "$work/snap.txt" \
    --registry "$work/h.reg" --trace "$work/after.jsonl" 2>/dev/null \
    || fail "headless run at zoom $1 failed"
  local size
  size=$(identify -format '%wx%h' "$work/headless.png")
  convert "$3" -crop "$size+0+0" +repage "$work/crop.png"
  local differing
  differing=$(compare -metric AE "$work/crop.png" "$work/headless.png" null: 2>&1 || true)
  [ "$differing" = "0" ] || fail "zoom $1: the window differs from the $2 frame in $differing pixels"
}

# The reader on row 15 of the first article, with the display's default
# zoom: Xvfb says 100 dpi, so 2.
registry_at 15 "$work/r.reg"
: >"$work/none.txt"
"$program" --headless --desktop --script "$work/none.txt" --registry "$work/r.reg" \
  --trace "$work/before.jsonl" 2>/dev/null || fail "headless run at 240 x 320 failed"
registry_at 15 "$work/r.reg"
"$program" --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
find_window || fail "no window of the reader"
geometry_is 480x640 || fail "the default zoom at 100 dpi is not 2"
sleep 0.5

# Ctrl+minus: 1.75; the window keeps its size, the screen becomes 274 x
# 365 and the reader keeps its place: the same line at the top.
xdotool key --window "$window" ctrl+minus
sleep 0.8
geometry_is 480x640 || fail "the window changed size on Ctrl+minus"
shot "$work/minus.png"
close_reader
grep -q '^\[HKEY_CURRENT_USER\\Software\\LumavelHost\\Window\]' "$work/r.reg" \
  || fail "no window key saved: $(cat "$work/r.reg")"
grep -q '^"Zoom"="1.75"' "$work/r.reg" || fail "zoom 1.75 not saved: $(cat "$work/r.reg")"
same_as_headless 1.75 274x365 "$work/minus.png"
[ "$(saved_row)" -ne 15 ] || fail "row 15 kept as a number, not the place in the article"
before=$(top_glyphs "$work/before.jsonl")
after=$(top_glyphs "$work/after.jsonl")
[ -n "$before" ] && [ "$before" = "$after" ] || fail "top line '$before' became '$after' after zooming"

# The next start keeps 1.75. Made 560 x 760 in the display's corner, then
# Ctrl+plus twice: 2.25, the window keeps its size and the screen is
# 248 x 337; Ctrl+0 goes back to the default, 2, and Ctrl+wheel up to 2.25.
"$program" --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
find_window || fail "no window at the second start"
geometry_is 480x640 || fail "the window's size did not come back"
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 560 760
geometry_is 560x760 || fail "the window could not be resized"
sleep 0.5
xdotool key --window "$window" ctrl+plus ctrl+plus
sleep 0.8
geometry_is 560x760 || fail "the window changed size on Ctrl+plus"
shot "$work/plus.png"
xdotool key --window "$window" ctrl+0
sleep 0.3
# (through the X test extension, with the pointer over the window: a
# wheel turn sent to the window does not carry the held Ctrl)
xdotool mousemove --window "$window" 200 300 keydown ctrl click 4 keyup ctrl
sleep 0.8
geometry_is 560x760 || fail "the window changed size on Ctrl+wheel"
shot "$work/wheel.png"
# The menu bar at the bottom shows the zoom whatever the place: the same
# after the wheel as after Ctrl+plus.
convert "$work/plus.png" -crop 560x58+0+700 +repage "$work/plus-bar.png"
convert "$work/wheel.png" -crop 560x58+0+700 +repage "$work/wheel-bar.png"
differing=$(compare -metric AE "$work/plus-bar.png" "$work/wheel-bar.png" null: 2>&1 || true)
[ "$differing" = "0" ] || fail "Ctrl+wheel did not give the zoom of Ctrl+plus ($differing pixels differ)"
xdotool windowmove "$window" 30 40
sleep 0.3
close_reader
grep -q '^"Zoom"="2.25"' "$work/r.reg" || fail "zoom 2.25 not saved: $(cat "$work/r.reg")"
grep -q '^"Width"=dword:00000230' "$work/r.reg" || fail "width 560 not saved: $(cat "$work/r.reg")"
same_as_headless 2.25 248x337 "$work/wheel.png"

# The next start: the same size, place and zoom.
"$program" --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
find_window || fail "no window at the third start"
geometry_is 560x760 || fail "the window's size did not come back"
position=$(xdotool getwindowgeometry "$window" | awk '/Position/ {print $2}')
[ "$position" = "30,40" ] || fail "the window's place did not come back: $position"
sleep 0.5
shot "$work/again.png"
close_reader
same_as_headless 2.25 248x337 "$work/again.png"

# A zoom the window cannot hold the frame at: made 480 x 640, Ctrl+plus
# takes 2.25, where the frame's smallest screen (214 wide) needs 482
# pixels: the window grows just enough, and 535 at 2.5. Coming down it gets
# the user's 480 x 640 back, and that is the size saved, not a grown one.
"$program" --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
find_window || fail "no window at the fourth start"
xdotool key --window "$window" ctrl+0
sleep 0.3
xdotool windowsize "$window" 480 640
geometry_is 480x640 || fail "the window could not be made 480 x 640"
sleep 0.3
xdotool key --window "$window" ctrl+plus
geometry_is 482x640 || fail "the window did not grow to hold the frame at 2.25"
xdotool key --window "$window" ctrl+plus
geometry_is 535x640 || fail "the window did not grow to hold the frame at 2.5"
xdotool key --window "$window" ctrl+minus ctrl+minus
geometry_is 480x640 || fail "zooming back down did not give the window its size back"
xdotool key --window "$window" ctrl+plus ctrl+plus ctrl+plus ctrl+0
geometry_is 480x640 || fail "Ctrl+0 did not give the window its size back"
xdotool key --window "$window" ctrl+plus ctrl+plus
geometry_is 535x640 || fail "the window did not grow again at 2.5"
close_reader
grep -q '^"Zoom"="2.5"' "$work/r.reg" || fail "zoom 2.5 not saved: $(cat "$work/r.reg")"
grep -q '^"Width"=dword:000001e0' "$work/r.reg" \
  || fail "the grown width was saved, not the user's 480: $(cat "$work/r.reg")"

# The next start at 2.5 with the user's 480 x 640: grown while the zoom
# needs it, the user's size again at Ctrl+0.
"$program" --registry "$work/r.reg" 2>"$work/err.txt" &
app=$!
find_window || fail "no window at the fifth start"
geometry_is 535x640 || fail "the window does not hold the frame at 2.5 at the start"
xdotool key --window "$window" ctrl+0
geometry_is 480x640 || fail "the user's size did not come back after a start at 2.5"
close_reader
grep -q '^"Width"=dword:000001e0' "$work/r.reg" || fail "480 not kept: $(cat "$work/r.reg")"

# A window edge dragged out and back in steps, as a person drags it, and a
# zoom step there and back: at the size it began at the reader shows the
# row it began at (the saved row is the top row shown), not rows before it.
# Row 12 is in the middle of a paragraph, where each new layout's line
# starts before the place.
registry_at 12 "$work/r.reg"
"$program" --registry "$work/r.reg" --zoom 2 2>"$work/err.txt" &
app=$!
find_window || fail "no window at the sixth start"
xdotool windowsize "$window" 480 640
geometry_is 480x640 || fail "the window could not be made 480 x 640"
sleep 0.3
for w in $(seq 481 3 560) $(seq 557 -3 480); do
  xdotool windowsize "$window" "$w" 640
  sleep 0.05
done
xdotool windowsize "$window" 480 640
geometry_is 480x640 || fail "the window did not come back to 480 x 640"
sleep 0.5
xdotool key --window "$window" ctrl+minus
sleep 0.5
xdotool key --window "$window" ctrl+plus
sleep 0.8
geometry_is 480x640 || fail "the window changed size on the zoom steps"
close_reader
[ "$(saved_row)" -eq 12 ] || fail "the drag and the zoom steps moved the top row from 12 to $(saved_row)"
echo "PASS"
