#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test. Before that, the threaded parts (window messages, serial port, set-file load,
# device link) run under ThreadSanitizer in a build of their own. The fuzz targets of the
# readers are part of the sanitized build: each replays its corpus as a test
# (FuzzCorpus.<target>), so none stops building or running unnoticed; fuzzing for new
# inputs is tools/fuzz.sh's, with clang, before and after touching a reader.
# Every step runs even when an earlier one failed, so one run shows every failure; the
# summary at the end names them and the exit status is non-zero if any failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ZEL_JOBS:-$(nproc)}"
# Tests run three to a core: most of them wait, asleep, for the emulator's model time, the X
# server or a window for much of their time, and every one of them holds on a machine that
# busy. A part of the operator session counts for two (its own CMakeLists.txt).
test_jobs="${ZEL_TEST_JOBS:-$((3 * jobs))}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so a fresh clone elsewhere reuses what an earlier one
  # compiled.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi

failed=()
passed=()
# Each step's time goes into the summary, so a slow run shows where its time went.
step() {
  local name="$1" started=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then passed+=("$name ($((SECONDS - started)) s)"); else
    echo "=== $name FAILED"
    failed+=("$name ($((SECONDS - started)) s)")
  fi
}

threaded="platform/ui/Messages;platform/serial;platform/filer;hwzel"
# Line tables are all the sanitizers' reports need; full debug information would make
# every object larger and slower to compile and link.
lines_only=(-DZEL_DEBUG_LINES_ONLY=ON)
tsan() {
  cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEL_TSAN=ON \
    "-DZEL_TEST_FOLDERS=$threaded" "${lines_only[@]}" "${launcher[@]}" &&
    cmake --build "$root/build-tsan" -j "$jobs" --target zel_selected_tests &&
    ctest --test-dir "$root/build-tsan" -j "$test_jobs" --timeout 300 --output-on-failure
}
sanitized() {
  cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=ON "${lines_only[@]}" "${launcher[@]}" &&
    cmake --build "$root/build-test" -j "$jobs" &&
    ctest --test-dir "$root/build-test" -j "$test_jobs" --timeout 300 --output-on-failure
}

step "ThreadSanitizer tests" tsan
step "AddressSanitizer/UndefinedBehaviorSanitizer tests" sanitized

echo "=== summary"
for name in "${passed[@]}"; do echo "passed: $name"; done
for name in "${failed[@]+"${failed[@]}"}"; do echo "FAILED: $name"; done
[ "${#failed[@]}" -eq 0 ]
