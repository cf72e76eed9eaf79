#!/usr/bin/env bash
# The tests under the sanitizers, each run in a build folder of its own. Any sanitizer report
# fails the test that caused it. REP_WERROR=ON makes warnings errors as well.
#
#   scripts/check.sh [RUN...]      (no RUN: all)
#     all     every test with AddressSanitizer, UndefinedBehaviorSanitizer and the leak checker,
#             built into build-check/ (or $CHECK_BUILD_DIR)
#     subset  the same sanitizers on the core and synchronisation tests only (the targets in
#             $CHECK_SUBSET_TARGETS), built into build-check-subset/ (or $CHECK_SUBSET_BUILD_DIR):
#             what CI runs when the whole sanitizer build does not fit in its time
#     thread  the synchronisation and repricing tests (reader and checkpoint threads) with
#             ThreadSanitizer, built into build-tsan/ (or $CHECK_TSAN_BUILD_DIR); the test
#             programs start other programs outside the sanitizer's clone hook
#             (tests/support/ThreadSanitizerClone.cpp), and tsan.supp lists what is not ours
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=("$@")
((${#runs[@]})) || runs=(all)

# The test programs of the subset and the programs their tests start.
subset_targets=${CHECK_SUBSET_TARGETS:-"common_tests store_tests server_tests orders_tests sync_tests \
orders_repricing_tests salesserver repcli"}
thread_targets="sync_tests orders_repricing_tests salesserver repcli"

# Configures a sanitizer build in $1 with the extra cache values that follow.
configure() {
  local build=$1
  shift
  # -O1 with line tables only: stack traces keep their files and lines, and the build is lighter
  # than an optimised one with complete debug information.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DREP_BENCHMARKS=OFF -DREP_WERROR="${REP_WERROR:-OFF}" "$@" >/dev/null
}

# Builds the targets named after the folder (none: everything) and runs their tests; the tests of
# programs not built are left out.
build_and_test() {
  local label=$1 build=$2
  shift 2
  local start tests_start
  start=$(date +%s)
  if (($#)); then
    cmake --build "$build" -j "$(nproc)" --target "$@"
  else
    cmake --build "$build" -j "$(nproc)"
  fi
  echo "check $label build: $(($(date +%s) - start)) s"
  tests_start=$(date +%s)
  # With only some targets built, the tests of the programs left out are not run: the discovered
  # ones are named *_NOT_BUILT, and the scripted runs that need the window tests are named here.
  local skip='_NOT_BUILT$'
  (($#)) && skip+='|laptop_screen|portuguese_locale|cups_print_check'
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900 -E "$skip")
  echo "check $label tests: $(($(date +%s) - tests_start)) s; whole $label check: $(($(date +%s) - start)) s"
}

address_options() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Leaks inside system libraries (listed in lsan.supp) are theirs, not the project's.
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
}

for run in "${runs[@]}"; do
  case "$run" in
  all)
    build="${CHECK_BUILD_DIR:-$root/build-check}"
    configure "$build" -DREP_SANITIZE=ON
    address_options
    build_and_test all "$build"
    ;;
  subset)
    build="${CHECK_SUBSET_BUILD_DIR:-$root/build-check-subset}"
    configure "$build" -DREP_SANITIZE=ON
    address_options
    # shellcheck disable=SC2086 # a list of target names
    build_and_test subset "$build" $subset_targets
    ;;
  thread)
    build="${CHECK_TSAN_BUILD_DIR:-$root/build-tsan}"
    configure "$build" -DREP_SANITIZE_THREAD=ON
    # Reports of uninstrumented system libraries (Qt, libcurl) are listed in tsan.supp; a history
    # of 7 keeps the earlier access's stack of a report ("failed to restore the stack" otherwise).
    export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=7:suppressions=$root/scripts/tsan.supp"
    # shellcheck disable=SC2086
    build_and_test thread "$build" $thread_targets
    ;;
  *)
    echo "check.sh: unknown run '$run' (all, subset, thread)" >&2
    exit 2
    ;;
  esac
done
