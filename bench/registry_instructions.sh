#!/bin/sh
# The registry file under callgrind, against the targets:
#   load of a file of 6,000 keys (about 250 KB)             <= 30,000,000
#   a save over it (one value changed, whole file written)   <= 30,000,000
#   a save after another process changed the file (parsed again) <= 30,000,000
#   the same for a file of 20,000 values in one key (540 KB): reported, with
#   no instruction target (its target is time, "well under 0.1 s": see
#   BUILD_DIR/bench/bench_registry)
# and the fsyncs of one whole run of the reader (start, first frame, close
# with the settings saved; strace, when installed): target <= 2.
# Usage: bench/registry_instructions.sh BUILD_DIR (a release build with the
# benchmarks, whose programs are BUILD_DIR/bench/bench_registry and
# BUILD_DIR/lumavel).
set -eu

build=${1:?usage: registry_instructions.sh BUILD_DIR}
. "$(dirname "$0")/callgrind.sh"
me=registry_instructions.sh
find_program "$build/bench/bench_registry"
need_tools valgrind
counts_begin

# count OPERATION TARGET: instructions of the one operation the program
# brackets with callgrind's collection toggles.
count() {
    callgrind_count "$1"
    [ -n "$n" ] || return 0
    size=$(sed -n 's/.*a file of \([0-9]*\) bytes.*/\1/p' "$out/$1.log")
    if [ "$2" = none ]; then
        printf '%-20s %8s bytes %10d instructions  (reported)\n' "$1" "$size" "$n"
        return
    fi
    judge "$n" "$2"
    printf '%-20s %8s bytes %10d instructions  target %9d  %s\n' "$1" "$size" "$n" "$2" "$verdict"
}

for operation in load save save-changed; do
    count $operation-keys 30000000
done
for operation in load save save-changed; do
    count $operation-values none
done

if command -v strace >/dev/null && [ -x "$build/lumavel" ]; then
    for registry in fresh kept; do
        [ "$registry" = fresh ] && rm -f "$out/r.reg"*
        : >"$out/empty.txt"
        XDG_RUNTIME_DIR=$out strace -f -qq -e trace=fsync,fdatasync,sync_file_range -o "$out/strace.txt" \
            "$build/lumavel" --headless --script "$out/empty.txt" --registry "$out/r.reg" >/dev/null 2>&1
        n=$(grep -c -E 'fsync|fdatasync|sync_file_range' "$out/strace.txt" || true)
        judge "$n" 2
        printf 'fsyncs of one run (%s registry): %d  target <= 2  %s\n' "$registry" "$n" "$verdict"
    done
else
    echo "fsyncs of one run: not counted (needs strace and $build/lumavel)"
fi
exit $status
