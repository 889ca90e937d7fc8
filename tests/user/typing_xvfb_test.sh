#!/usr/bin/env bash
# Typing at the desktop's keyboard in a real X display (Xvfb) with a Hebrew
# layout: the keys' letters reach the focused edit box as characters, and
# each letter goes to the left of the one before, as the handheld's
# on-screen keys put them: "שלום עולם" typed is "םלוע םולש" in the box's
# logical order, which the box draws left to right. Then the host wakes for
# a timer of the program with no input at all.
# usage: typing_xvfb_test.sh PROGRAM
set -euo pipefail
program=$1
for tool in Xvfb xdotool setxkbmap; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/dev.sh installs it)"
    exit 77
  fi
done

xvfb_prefix=lumavel-typing
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; echo "--- program output"; cat "$work/out.txt" "$work/err.txt" 2>/dev/null; exit 1; }
start_xvfb || fail "Xvfb did not start"
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../host/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A person with a Hebrew keyboard layout.
setxkbmap -display "$DISPLAY" il || fail "no Hebrew layout (setxkbmap, xkb-data)"
"$program" --zoom 2 --registry "$work/r.reg" >"$work/out.txt" 2>"$work/err.txt" &
app=$!
for _ in $(seq 200); do grep -qx ready "$work/out.txt" 2>/dev/null && break; sleep 0.05; done
grep -qx ready "$work/out.txt" || fail "the program did not start"
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Typing$' 2>/dev/null | tail -1 || true)
  if [ -n "$window" ] && xdotool getwindowgeometry "$window" >/dev/null 2>&1; then
    break
  fi
  window=""
  sleep 0.05
done
[ -n "$window" ] || fail "no window titled Typing"
sleep 0.5 # mapped
xdotool windowfocus --sync "$window" 2>/dev/null || true
# The keys of a Hebrew layout, one at a time, each once the one before has
# arrived.
typed=""
for key in hebrew_shin hebrew_lamed hebrew_waw hebrew_finalmem space hebrew_ayin hebrew_waw \
  hebrew_lamed hebrew_finalmem; do
  xdotool key "$key"
  case "$key" in
    space) typed=" $typed" ;;
    hebrew_shin) typed="ש$typed" ;;
    hebrew_lamed) typed="ל$typed" ;;
    hebrew_waw) typed="ו$typed" ;;
    hebrew_finalmem) typed="ם$typed" ;;
    hebrew_ayin) typed="ע$typed" ;;
  esac
  for _ in $(seq 200); do grep -qx "text $typed" "$work/out.txt" && break; sleep 0.02; done
  grep -qx "text $typed" "$work/out.txt" || fail "after $key the box does not hold '$typed'"
done
[ "$typed" = "םלוע םולש" ] || fail "the test's own sum is wrong"
# With the typing over, the host sleeps until the program's timer is due,
# and wakes for it: three ticks after the last change.
for _ in $(seq 100); do grep -qx "tick 3" "$work/out.txt" && break; sleep 0.05; done
grep -qx "tick 3" "$work/out.txt" || fail "the timer did not fire three times"
echo "PASS"
