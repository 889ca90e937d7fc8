#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/fuzz_*.cpp) with clang into build-fuzz
# and runs each for SECONDS seconds (default 60), starting from the inputs
# in fuzz/seeds/NAME/ when there are any. A crash stops the script
# with the fuzzer's report and the input that caused it.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMAVEL_FUZZ=ON -DLUMAVEL_TESTS=OFF -DLUMAVEL_BENCH=OFF -DLUMAVEL_SDL=OFF \
    -DLUMAVEL_SANITIZE=ON >/dev/null
cmake --build build-fuzz --target fuzz_targets -j"$jobs"

shopt -s nullglob
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus=build-fuzz/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("$PWD/fuzz/seeds/$name")
  echo "fuzzing $name for $seconds s"
  log=build-fuzz/fuzz/$name.log
  if ! (cd build-fuzz/fuzz && "./$name" -max_total_time="$seconds" -print_final_stats=1 \
          "corpus/$name" "${seeds[@]}" >"$name.log" 2>&1); then
    cat "$log"
    echo "$name failed; the input that caused it is in build-fuzz/fuzz/"
    exit 1
  fi
  tail -n 6 "$log"
done
