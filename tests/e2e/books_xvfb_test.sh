#!/usr/bin/env bash
# Books of your own in a real X display (Xvfb), the SDL build: a file
# dropped on the window (SDL's drop event, which the script's drop line
# raises) opens it; Open Book... asks the desktop portal's FileChooser (a
# stand-in portal on a session bus of the test's own) and opens what it
# answers; cancelled, nothing changes; without a portal the program's own
# path dialog opens instead.
# usage: books_xvfb_test.sh PROGRAM SAMPLE
set -euo pipefail
program=$1
sample=$2
python=/usr/bin/python3 # Debian's own, with its dbus and gi packages
for tool in Xvfb dbus-daemon $python; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/dev.sh installs it)"
    exit 77
  fi
done
if ! $python -c 'import dbus, gi' 2>/dev/null; then
  echo "SKIP: python3-dbus and python3-gi are not installed (scripts/dev.sh installs them)"
  exit 77
fi

xvfb_prefix=lumavel-books-xvfb
source "$(dirname "$0")/../support/xvfb.sh"
fail() { echo "FAIL: $*"; for f in "$work"/*.err; do echo "--- $f"; cat "$f"; done; exit 1; }
start_xvfb || fail "Xvfb did not start"
supp="$(dirname "$0")/../host/lsan.supp"
[ -f "$supp" ] && export LSAN_OPTIONS="suppressions=$supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

cp "$sample" "$work/book one.txt"
book="$work/book one.txt"
registry() { # FILE
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n' >"$1"
}
# run NAME SCRIPT-LINES: the SDL build with the script, its trace and registry.
run() {
  registry "$work/$1.reg"
  printf '%b' "$2" >"$work/$1.script"
  timeout 60 "$program" --zoom 1 --registry "$work/$1.reg" --script "$work/$1.script" \
    --trace "$work/$1.jsonl" >"$work/$1.out" 2>"$work/$1.err" || fail "$1: the program failed"
}
opened() { # NAME: the registry says the book was open at exit
  grep -qF "\"Open\"=\"$book\"" "$work/$1.reg"
}

# A drop: SDL's event, then the book, then its message of marks left out.
run drop "drop $book\nwait 500\nkey RETURN\nkey RIGHT\n"
grep -q '"ev":"drop"' "$work/drop.jsonl" || fail "drop: no drop in the trace"
grep -q '7 marks of this book' "$work/drop.jsonl" || fail "drop: the book did not open"
opened drop || fail "drop: the book was not open at exit"

# No session bus at all: the program's own dialog asks for the path.
(unset DBUS_SESSION_BUS_ADDRESS; export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/none;
 run nobus "command 133\nwait 300\nkey ESCAPE\n")
grep -q '"caption":"Open Book"' "$work/nobus.jsonl" || fail "nobus: the program's own dialog did not open"

# A session bus of our own, and the stand-in portal on it; both are ended
# by their ids at exit.
bus="" portal=""
trap '[ -n "$portal" ] && kill "$portal" 2>/dev/null; [ -n "$bus" ] && kill "$bus" 2>/dev/null; xvfb_cleanup' EXIT
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" 2>"$work/bus.err" &
bus=$!
for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
[ -s "$work/bus" ] || fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export FAKE_PORTAL_LOG=$work/portal.log
FAKE_PORTAL_FILE=$book $python "$(dirname "$0")/../support/fake_portal.py" >"$work/portal.out" 2>"$work/portal.err" &
portal=$!
for _ in $(seq 100); do grep -q ready "$work/portal.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/portal.out" || fail "the stand-in portal did not start"

run chooser "command 133\nwait 1000\nkey RETURN\nkey RIGHT\n"
grep -q 'Open Book \*.lumavel;\*.txt' "$work/portal.log" || fail "chooser: the portal was not asked"
grep -q '"ev":"file-chooser"' "$work/chooser.jsonl" || fail "chooser: no question in the trace"
opened chooser || fail "chooser: the chosen book was not open at exit"
if grep -q '"caption":"Open Book"' "$work/chooser.jsonl"; then fail "chooser: the own dialog opened too"; fi

kill "$portal" 2>/dev/null; wait "$portal" 2>/dev/null || true
FAKE_PORTAL_FILE= $python "$(dirname "$0")/../support/fake_portal.py" >"$work/portal2.out" 2>"$work/portal2.err" &
portal=$!
for _ in $(seq 100); do grep -q ready "$work/portal2.out" 2>/dev/null && break; sleep 0.05; done
run cancelled "command 133\nwait 1000\n"
grep -q '"file":null' "$work/cancelled.jsonl" || fail "cancelled: the question was not cancelled"
if opened cancelled; then fail "cancelled: a book was opened"; fi
echo "PASS"
