#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into its own folder
# (build-check/, or $CHECK_BUILD_DIR) and runs the tests there with the leak checker on. Any
# sanitizer report fails the test that caused it. REP_WERROR=ON makes warnings errors as well.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${CHECK_BUILD_DIR:-$root/build-check}"
start=$(date +%s)
# -O1 with line tables only: stack traces keep their files and lines, and the build is lighter
# than an optimised one with complete debug information.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREP_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DREP_BENCHMARKS=OFF -DREP_WERROR="${REP_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "check build: $(( $(date +%s) - start )) s"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside system libraries (listed in lsan.supp) are theirs, not the project's.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
cd "$build"
tests_start=$(date +%s)
ctest --output-on-failure -j "$(nproc)" --timeout 900
echo "check tests: $(( $(date +%s) - tests_start )) s; whole check: $(( $(date +%s) - start )) s"
