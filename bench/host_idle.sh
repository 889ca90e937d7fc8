#!/usr/bin/env bash
# Idle CPU of the SDL host: runs a program in its window under Xvfb, lets it
# settle, then reads its CPU time from /proc/PID/stat over 5 seconds.
# usage: bench/host_idle.sh PROGRAM [program options]
#   e.g. bench/host_idle.sh build/lumavel
#        bench/host_idle.sh build/tests/host_test_program
set -euo pipefail
program=$1
shift
xvfb_prefix=lumavel-idle
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb || { echo "Xvfb did not start"; exit 1; }

# A registry with a chosen face, so that the reader opens on the book rather
# than on the first start's Choose Font dialog.
chosen_face() { # FILE
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n' >"$1"
}
chosen_face "$work/registry.reg"

"$program" --registry "$work/registry.reg" "$@" >"$work/out.txt" 2>&1 &
app=$!
# Started, first frame shown, and the start's own registry write done: the
# registry writes a burst of changes once it is 2 s old ("Program Path" is
# set at start), so the idle window begins after that.
sleep 4

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; } # utime + stime
hz=$(getconf CLK_TCK)
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$app/status"; }
before=$(ticks)
woke=$(switches)
sleep 5
after=$(ticks)
woke=$(($(switches) - woke))
used=$((after - before))
echo "idle CPU over 5 s: $used ticks of 1/$hz s = $(awk -v t="$used" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 5 }')%"
echo "wake-ups of the main thread over 5 s: $woke"
