#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or $BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# REP_WERROR=ON|OFF, when set, makes the project's warnings errors (CI) or not; unset keeps the
# folder's choice.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  ${REP_WERROR:+-DREP_WERROR="$REP_WERROR"} >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
