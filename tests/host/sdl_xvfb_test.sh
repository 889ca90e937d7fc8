#!/usr/bin/env bash
# The SDL host in a real X display (Xvfb): the window opens with the main
# window's title, xdotool clicks, keys and wheel turns reach the window
# procedure at device coordinates, a screenshot equals the headless frame at
# the same zoom, and a second copy's --send closes it. Those runs give
# --screen, the handheld's screen with its task bar; without it the window is
# a desktop's: no task bar, the work area from the top, and the title the
# program gives the desktop.
# usage: sdl_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in Xvfb xdotool xwd xev xprop convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/dev.sh installs it)"
    exit 77
  fi
done

xvfb_prefix=lumavel-xvfb
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/out.txt" "$work/err.txt" 2>/dev/null; exit 1; }

start_xvfb || fail "Xvfb did not start"
# SDL's D-Bus connection keeps a block until exit; only that is excused.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

wait_for() { # a line in the program's output
  for _ in $(seq 200); do grep -qx "$1" "$work/out.txt" 2>/dev/null && return 0; sleep 0.05; done
  fail "no line '$1'"
}

# Every window made on the display, from before the program starts.
xev -root -event substructure >"$work/xev.txt" 2>&1 &
xev=$!
"$program" --zoom 2 --screen 240x320 --registry "$work/r.reg" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
wait_for "ready 26 320"
# xdotool may trip over SDL's short-lived helper windows: ask again.
window=""
geometry=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Lumavel$' 2>/dev/null | tail -1 || true)
  if [ -n "$window" ]; then
    geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
    [ -n "$geometry" ] && break
  fi
  sleep 0.05
done
[ -n "$window" ] || fail "no window titled Lumavel"
[ "$geometry" = "480x640" ] || fail "window is $geometry, expected 480x640"
sleep 0.5 # mapped and shown its first frame

# The window appears once: one window shown, none hidden again or replaced
# (a helper window that is never shown, the clipboard's, may be made).
kill "$xev"
shown=$(grep -c '^MapNotify' "$work/xev.txt" || true)
hidden=$(grep -c '^UnmapNotify' "$work/xev.txt" || true)
gone=$(grep -c '^DestroyNotify' "$work/xev.txt" || true)
[ "$shown" = 1 ] && [ "$hidden" = 0 ] && [ "$gone" = 0 ] \
  || fail "windows shown $shown, hidden $hidden, destroyed $gone: expected one shown once"
# It has a minimum size (the smallest screen the frame holds).
xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size' || fail "no minimum size"

# Device pixel (20, 60) is window pixels 40..41, 120..121 at zoom 2.
xdotool mousemove --window "$window" 41 121 click 1
wait_for "up 20 34"
grep -qx "down 20 34" "$work/out.txt" || fail "press not at device (20, 34) of the client"
xdotool key --window "$window" ctrl+d Right a b
wait_for "char 0062"
for line in "command 500" "key 39" "char 0061"; do
  grep -qx "$line" "$work/out.txt" || fail "no '$line'"
done
xdotool click --window "$window" 4
wait_for "key 38"
xdotool click --window "$window" 5
wait_for "key 40"
sleep 0.3 # the frame is shown at the next idle turn

xwd -silent -id "$window" | convert xwd:- "$work/window.png"
printf 'tap 20 60\nkey ctrl+D\nkey RIGHT\nkey A\nkey B\nkey UP\nkey DOWN\nsnap %s\n' \
  "$work/headless.png" >"$work/script.txt"
"$program" --headless --zoom 2 --script "$work/script.txt" --registry "$work/h.reg" >/dev/null \
  || fail "headless run failed"
differing=$(compare -metric AE "$work/window.png" "$work/headless.png" null: 2>&1 || true)
[ "$differing" = "0" ] || fail "screenshot differs from the headless frame in $differing pixels"

# The window's title follows the main window's.
xdotool key --window "$window" F5
wait_for "key 116"
for _ in $(seq 100); do
  [ "$(xdotool getwindowname "$window")" = "Lumavel Renamed" ] && break
  sleep 0.05
done
[ "$(xdotool getwindowname "$window")" = "Lumavel Renamed" ] || fail "window title not followed"
xdotool key --window "$window" F5
for _ in $(seq 100); do
  [ "$(xdotool getwindowname "$window")" = "Lumavel" ] && break
  sleep 0.05
done
# A lone surrogate in the title shows as U+FFFD, the letter after it kept.
xdotool key --window "$window" F8
wait_for "key 119"
replaced=$(printf 'Lumavel \xef\xbf\xbdx')
for _ in $(seq 100); do
  [ "$(xdotool getwindowname "$window")" = "$replaced" ] && break
  sleep 0.05
done
[ "$(xdotool getwindowname "$window")" = "$replaced" ] || fail "title with a lone surrogate: $(xdotool getwindowname "$window" | od -c | head -2)"

# A second copy of the same display and registry delivers message 1023.
"$program" --registry "$work/r.reg" --send 1023 || fail "--send did not reach the running copy"
wait_for "exit 0"
wait "$app" || fail "program ended with status $?"
app=""
grep -qx "message 1023" "$work/out.txt" || fail "1023 not delivered"

# A zoom too large for the display is brought down to the largest that fits
# its usable area (800 x 800 here: zoom 2.5), and said once.
"$program" --zoom 4 --screen 240x320 --registry "$work/z.reg" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
wait_for "ready 26 320"
geometry=""
for _ in $(seq 100); do
  big=$(xdotool search --onlyvisible --name '^Lumavel$' 2>/dev/null | tail -1 || true)
  [ -n "$big" ] && geometry=$(xdotool getwindowgeometry "$big" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
  [ -n "$geometry" ] && break
  sleep 0.05
done
[ "$geometry" = "600x800" ] || fail "zoom 4 on an 800 x 800 display: window $geometry, expected 600x800"
grep -qx "lumavel: zoom 4 does not fit the display's usable 800x800; using zoom 2.5" "$work/err.txt" \
  || fail "the smaller zoom was not said: $(cat "$work/err.txt")"
"$program" --registry "$work/z.reg" --send 1023 || fail "--send did not reach the zoomed copy"
wait_for "exit 0"
wait "$app" || fail "the zoomed copy ended with status $?"
app=""

# Without --screen the window is a desktop's: the task bar is hidden, the
# program's window starts at the top, and the picture is the headless
# --desktop frame's. The title the program gives the desktop (F9, Hebrew
# letters among it) is the window's name, and taking it back (F9 again)
# gives the main window's text.
"$program" --zoom 2 --registry "$work/d.reg" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
wait_for "ready 0 320"
desk=""
for _ in $(seq 100); do
  desk=$(xdotool search --onlyvisible --name '^Lumavel$' 2>/dev/null | tail -1 || true)
  [ -n "$desk" ] && break
  sleep 0.05
done
[ -n "$desk" ] || fail "no desktop window titled Lumavel"
sleep 0.5
xwd -silent -id "$desk" | convert xwd:- "$work/desk.png"
printf 'snap %s\n' "$work/desk-headless.png" >"$work/desk.txt"
"$program" --headless --desktop --zoom 2 --script "$work/desk.txt" --registry "$work/dh.reg" \
  >/dev/null || fail "headless --desktop run failed"
differing=$(compare -metric AE "$work/desk.png" "$work/desk-headless.png" null: 2>&1 || true)
[ "$differing" = "0" ] || fail "desktop window differs from the headless --desktop frame in $differing pixels"
name() { xprop -id "$desk" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'; }
xdotool key --window "$desk" F9
wait_for "key 120"
given=$(printf 'Lumavel \xe2\x80\x94 \xd7\xa1\xd7\xa4\xd7\xa8')
for _ in $(seq 100); do [ "$(name)" = "$given" ] && break; sleep 0.05; done
[ "$(name)" = "$given" ] || fail "desktop title not shown: '$(name)'"
xdotool key --window "$desk" F9
for _ in $(seq 100); do [ "$(name)" = "Lumavel" ] && break; sleep 0.05; done
[ "$(name)" = "Lumavel" ] || fail "the main window's text not back: '$(name)'"
"$program" --registry "$work/d.reg" --send 1023 || fail "--send did not reach the desktop copy"
wait_for "exit 0"
wait "$app" || fail "the desktop copy ended with status $?"
app=""

# Asked to end by the desktop (SDL_QUIT, as on closing the window): a close
# request to the main window, so that the program saves and quits itself.
"$program" --screen 240x320 --registry "$work/r.reg" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
wait_for "ready 26 320"
sleep 0.3
kill -TERM "$app"
wait_for "exit 0"
wait "$app" || fail "program ended with status $? after SIGTERM"
app=""
grep -qx "close" "$work/out.txt" || fail "no close request"
echo "PASS"
