#!/usr/bin/env bash
# The whole reader, headless, measured as a person would start it: start,
# first painted frame, close with the settings saved, the chosen face kept
# from an earlier start. Prints
#   - instructions of the whole process (callgrind; target <= 15 M),
#   - whether a window library was loaded (the dynamic loader's own account,
#     LD_DEBUG=files; target: none of SDL, Xlib or the display module) and
#     whether fontconfig started (FcInit in callgrind's count; target: not),
#   - wall time of the whole process, best of 20, beside the wall time of a
#     headless browser showing the same page, best of 20 (target: the
#     reader takes at most 1/60 of the browser's time),
#   - fsyncs of the whole process (target <= 2: one save, one write),
#   - peak resident memory (target <= 10 MB).
# A page turn is counted inside the process by bench/page_turn.sh.
#
# The same page: the reader's trace of its first screen (article 1, empty
# script, fresh registry) becomes an HTML page of the same clusters at the
# same places, in David CLM, at the trace's sizes and colours, 240 x 320
# (bench/trace_page.py). Debian's chromium renders it to a PNG, a fresh
# profile each run. chromium, strace and python3 are installed here when
# missing (not by scripts/dev.sh: no test needs them); without chromium the
# reader's time is reported alone.
#
# usage: bench/reader_process.sh BUILD_DIR [KEEP_DIR]
#   BUILD_DIR  a Release or RelWithDebInfo build (BUILD_DIR/lumavel)
#   KEEP_DIR   keeps the page, the browser's PNG and the trace there
set -euo pipefail
build=${1:?usage: reader_process.sh BUILD_DIR [KEEP_DIR]}
program=$build/lumavel
here=$(cd "$(dirname "$0")" && pwd)
runs=20
width=240
height=320
face="David CLM"
[ -x "$program" ] || { echo "reader_process.sh: no $program" >&2; exit 1; }
for tool in valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/dev.sh installs it)"; exit 1; }
done

# install_on_demand COMMAND PACKAGE: true when COMMAND is there afterwards.
install_on_demand() {
  command -v "$1" >/dev/null && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing $2 for this benchmark" >&2
  { $sudo apt-get update -qq &&
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$2"; } \
    >&2 || true
  command -v "$1" >/dev/null
}

work=$(mktemp -d /tmp/lumavel-process-XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
printf '' >"$work/s.txt"

reader() { # arguments after the reader's own; a fresh registry is set up by fresh
  "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" "$@" >/dev/null
}
# A fresh registry is the one a first start leaves: it held only a chosen
# face, so that the reader opens on the book rather than on the first
# start's Choose Font dialog, and now also keeps that face's file (and the
# interface's faces).
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvanet\\Lumavel]\n"FontName"="David CLM"\n' >"$work/first.reg"
"$program" --headless --script "$work/s.txt" --registry "$work/first.reg" >/dev/null
grep -q 'LumavelHost\\Faces' "$work/first.reg" || { echo "reader_process.sh: no face was kept" >&2; exit 1; }
fresh() {
  rm -f "$work/r.reg"*
  cp "$work/first.reg" "$work/r.reg"
}

# Microseconds since the epoch, read without starting a process.
now_us() { now=${EPOCHREALTIME/[.,]/}; }

# best_us SETUP COMMAND...: the shortest of $runs timed COMMANDs, in
# microseconds; SETUP runs untimed before each. Fails when COMMAND does.
best_us() {
  local setup=$1 best="" t0 t1 us now
  shift
  for _ in $(seq "$runs"); do
    $setup
    now_us
    t0=$now
    "$@" || return 1
    now_us
    t1=$now
    us=$((10#$t1 - 10#$t0))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

instructions() {
  fresh
  rm -f "$work"/callgrind.*
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" >/dev/null 2>"$work/vg.txt"
  grep -E '^summary:|^totals:' "$work/callgrind.out" | head -1 | awk '{print $2}'
}

# "started" when fontconfig started in the counted run, else "not started".
fontconfig_state() {
  if grep -q 'FcInit' "$work/callgrind.out"; then echo started; else echo "not started"; fi
}

# The libraries of a window the loader loaded for a fresh start, or "none".
window_libraries() {
  fresh
  LD_DEBUG=files "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" \
    >/dev/null 2>"$work/loader.txt"
  local loaded
  loaded=$(grep -oE 'file=(libSDL2[^ ]*|libX11[^ ]*|[^ ]*lumavel-display.so)' "$work/loader.txt" |
    sed 's/^file=//' | sort -u | tr '\n' ' ')
  loaded=${loaded% }
  echo "${loaded:-none}"
}

# Prints the number of fsync and fdatasync calls of the whole process (all
# threads and children), then the number of renames beside it.
fsyncs() {
  fresh
  strace -f -o "$work/strace.txt" -e trace=fsync,fdatasync,rename,renameat,renameat2 \
    "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" >/dev/null
  printf '%d %d\n' "$(grep -cE '(^|[[:space:]])f(data)?sync\(' "$work/strace.txt" || true)" \
    "$(grep -cE '(^|[[:space:]])rename(at2?)?\(' "$work/strace.txt" || true)"
}

# Writes $work/page/page.html from the reader's trace of its first screen.
make_page() {
  local face_file
  face_file=$(fc-match -f '%{file}' "$face") || return 1
  mkdir -p "$work/page"
  fresh
  reader --trace "$work/page/trace.jsonl" >/dev/null || return 1
  python3 "$here/trace_page.py" "$work/page/trace.jsonl" "$face_file" "$face" "$width" "$height" \
    >"$work/page/page.html"
}

browser_flags=(--headless --disable-gpu --disable-quic --no-first-run
  --disable-background-networking --disable-component-update --disable-sync
  --window-size="$width,$height")
[ "$(id -u)" -eq 0 ] && browser_flags+=(--no-sandbox) # chromium refuses root otherwise

fresh_profile() {
  rm -rf "$work/profile" "$work/page/shot.png"
  mkdir "$work/profile"
}
browser() {
  chromium "${browser_flags[@]}" --user-data-dir="$work/profile" \
    --screenshot="$work/page/shot.png" "file://$work/page/page.html" >>"$work/chromium.log" 2>&1 &&
    [ -s "$work/page/shot.png" ]
}

start=$(instructions)
fontconfig=$(fontconfig_state)
window=$(window_libraries)

reader_us=$(best_us fresh reader)

browser_us=""
browser_note=""
if ! install_on_demand chromium chromium; then
  browser_note="chromium could not be installed: the reader's time alone"
elif ! install_on_demand python3 python3 || ! make_page; then
  browser_note="the page could not be made from the reader's trace"
elif ! browser_us=$(best_us fresh_profile browser); then
  browser_us=""
  browser_note="chromium did not render the page (last lines of its log follow)"
  tail -5 "$work/chromium.log" >&2
fi

sync_counts=""
if install_on_demand strace strace; then
  sync_counts=$(fsyncs)
fi

fresh
peak=$(/usr/bin/time -f '%M' "$program" --headless --script "$work/s.txt" --registry "$work/r.reg" 2>&1 >/dev/null | tail -1)

if [ -n "${2:-}" ] && [ -d "$work/page" ]; then
  mkdir -p "$2"
  cp "$work/page"/* "$2"/
fi

printf 'whole process (start, first frame, close): %d instructions (target <= 15000000: %s)\n' \
  "$start" "$([ "$start" -le 15000000 ] && echo met || echo missed)"
printf 'window libraries loaded:                    %s (target: none)\n' "$window"
printf 'fontconfig:                                 %s (target: not started)\n' "$fontconfig"
printf 'reader wall time, best of %d:               %s ms\n' "$runs" "$(ms "$reader_us")"
if [ -n "$browser_us" ]; then
  printf 'browser wall time, same page, best of %d:   %s ms (%s)\n' "$runs" "$(ms "$browser_us")" \
    "$(chromium --version 2>/dev/null | grep -o 'Chromium [0-9.]*' || echo chromium)"
  awk -v r="$reader_us" -v b="$browser_us" 'BEGIN {
    printf "reader / browser:                           1/%.1f (target <= 1/60: %s)\n",
      b / r, (b >= 60 * r) ? "met" : "missed" }'
else
  printf 'browser wall time:                          none (%s)\n' "$browser_note"
fi
if [ -n "$sync_counts" ]; then
  read -r syncs renames <<<"$sync_counts"
  printf 'fsyncs of the whole process:                %d (target <= 2; %d renames)\n' "$syncs" "$renames"
else
  printf 'fsyncs of the whole process:                not counted (strace could not be installed)\n'
fi
printf 'peak resident memory:                       %d KB (target <= 10240)\n' "$peak"
