#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole test suite.
# The tests start their own reference server and SMTP peer on loopback ports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
start=$(date +%s)
bash "$root/scripts/build.sh"
echo "build: $(( $(date +%s) - start )) s"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
