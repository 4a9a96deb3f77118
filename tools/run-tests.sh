#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   tools/run-tests.sh              normal build in build/
#   tools/run-tests.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   tools/run-tests.sh --tsan       ThreadSanitizer build in build-tsan/: only the
#                                   board-link, flashing and command-line tests
#                                   (CTest label "tsan") and what they need
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=(all)
ctest_args=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DTESSALINK_SANITIZE=ON)
  # Leak reports from the toolkit's and fontconfig's caches are not ours.
  export ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "${1:-}" = "--tsan" ]; then
  build=build-tsan
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINK_TSAN=ON)
  targets=(tsan_tests)
  ctest_args=(-L tsan)
  # Qt, GLib, libusb and umockdev come uninstrumented: their own memory work
  # is not checked (their locks still count), or the reports would be about
  # their reference counts; what Qt's event queue hands over is named in the
  # suppressions. QProcess starts programs with a vfork-like clone that the
  # sanitizer takes for a fork; the child only execs.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$PWD/tools/tsan.supp"
fi

cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure "${ctest_args[@]}"
