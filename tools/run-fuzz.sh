#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one.
#   tools/run-fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 30); TARGET names from fuzz/ (default: all).
# New inputs go to build-fuzz/corpus/<target>/, seeded from fuzz/corpus/<target>/;
# a crashing input is written to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_imagesconfig fuzz_boardreply fuzz_serialtext fuzz_terminalparser fuzz_sumfile
                                     fuzz_xmodemblock fuzz_imagesarchive)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DTESSALINK_FUZZ=ON
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# A failed check, a sanitizer report or a leak ends the run with the input kept.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/crashes"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target: ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
    "$corpus" "fuzz/corpus/$target"
done
