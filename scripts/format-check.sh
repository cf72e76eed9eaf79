#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the layout `.clang-format` gives it, naming the files.
# `scripts/format-check.sh --fix` rewrites them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drift=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    drift+=("$f")
  fi
done
if ((${#drift[@]})); then
  echo "format-check: ${#drift[@]} file(s) differ from .clang-format (scripts/format-check.sh --fix):"
  printf '  %s\n' "${drift[@]}"
  exit 1
fi
echo "format-check: ${#files[@]} files follow .clang-format"
