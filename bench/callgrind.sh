# shellcheck shell=sh
# Sourced by the bench/*_instructions.sh scripts: their build, and callgrind
# counts of the one operation a benchmark program brackets with callgrind's
# collection toggles when it is run with --once=OPERATION. The scripts that
# count set $me (their name, for messages) and $program as they go.

# build_bench BUILD_DIR TARGET...: configures BUILD_DIR as an optimised build
# with debug information and no tests, and builds the targets with at most
# 6 jobs (the machine is shared with other work).
build_bench() {
    bench_build=$1
    shift
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -le 6 ] || jobs=6
    cmake -S . -B "$bench_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMAVEL_TESTS=OFF \
        -DLUMAVEL_SDL=OFF -DLUMAVEL_SANITIZE=OFF >/dev/null
    cmake --build "$bench_build" --target "$@" -j"$jobs" >/dev/null
}

# find_program WHAT [CANDIDATE...]: $program is the first candidate that can
# be run (with none given, WHAT itself); when none can, stops with
# "$me: no WHAT".
find_program() {
    what=$1
    [ $# -gt 1 ] && shift
    program=""
    for candidate in "$@"; do
        if [ -x "$candidate" ]; then
            program=$candidate
            break
        fi
    done
    if [ -z "$program" ]; then
        echo "$me: no $what" >&2
        exit 1
    fi
}

# need_tools TOOL...: stops when one of them is not installed.
need_tools() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$me: $tool is not installed" >&2; exit 1; }
    done
}

# counts_begin: $out, a folder for callgrind's files removed at exit, and
# $status 0 (judge sets it to 1).
counts_begin() {
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    status=0
}

# callgrind_count OPERATION [ARGUMENT...]: instructions of the operation
# (the arguments follow --once=OPERATION) in $n, its output and valgrind's
# in $out/OPERATION.log. With no count, $n is empty, $status is 1 and
# valgrind's output is shown.
callgrind_count() {
    n=""
    operation=$1
    shift # the arguments that follow, in plain sh (the scripts that source this are sh)
    valgrind --tool=callgrind --callgrind-out-file="$out/$operation.out" --collect-atstart=no \
        "$program" --once="$operation" "$@" >"$out/$operation.log" 2>&1
    n=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$out/$operation.log" | tail -n 1)
    if [ -z "$n" ]; then
        echo "$operation: no count (see valgrind output below)" >&2
        cat "$out/$operation.log" >&2
        status=1
    fi
}

# judge FIGURE TARGET: $verdict is ok, or OVER (and $status 1) when FIGURE
# is above TARGET.
judge() {
    verdict=ok
    if [ "$1" -gt "$2" ]; then
        verdict=OVER
        status=1
    fi
}

# report NAME COUNT TARGET (0: no target): one line of instructions against
# the target.
report() {
    if [ "$3" -eq 0 ]; then
        printf '%-34s %10d instructions  (no target)\n' "$1" "$2"
        return
    fi
    judge "$2" "$3"
    printf '%-34s %10d instructions  target %9d  %s\n' "$1" "$2" "$3" "$verdict"
}
