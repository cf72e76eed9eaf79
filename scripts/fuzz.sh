#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60): first on the inputs
# kept in fuzz/regressions/TARGET (each once a crash), then fuzzing from fuzz/corpus/TARGET (seeds
# from real answers of the reference server) and the corpus it has grown in build-fuzz/corpus.
# Prints the executions of each target; ends non-zero when one crashed, leaked or hung, leaving the
# input in build-fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET ...]    (all targets when none is named)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp"
export QT_LOGGING_RULES="*.debug=false;*.info=false;*.warning=false"
mkdir -p "$build/artifacts"
failed=0
total=0
targets=("$@")
[ ${#targets[@]} -gt 0 ] || for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
for target in "${targets[@]}"; do
  [ -f "$root/fuzz/$target.cpp" ] || { echo "fuzz: alvo desconhecido: $target"; failed=1; continue; }
  binary="$build/fuzz_$target"
  log="$build/$target.log"
  mkdir -p "$build/corpus/$target"
  regressions=("$root/fuzz/regressions/$target"/*)
  if [ -e "${regressions[0]}" ]; then
    if ! "$binary" "${regressions[@]}" >"$log" 2>&1; then
      echo "fuzz: $target falhou numa entrada de regressão"; tail -40 "$log"; failed=1; continue
    fi
  fi
  seeds=()
  [ -d "$root/fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    total=$(( total + ${runs:-0} ))
    printf "fuzz: %-18s %12s execuções em %s s, sem falhas\n" "$target" "${runs:-?}" "$seconds"
  else
    echo "fuzz: $target falhou (entrada em $build/artifacts/):"; grep -E "ERROR|SUMMARY|==[0-9]+==" "$log" | head -20
    failed=1
  fi
done
echo "fuzz: $total execuções no total"
exit $failed
