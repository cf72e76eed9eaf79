#!/usr/bin/env bash
# Order PDF of 100 lines (target: 0.3 s or less) and a 4 x 5 photo catalogue of 2 000 products with
# pictures (pages per second, peak memory). Build first: bash scripts/build.sh --target report_bench
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${BUILD_DIR:-$root/build}/bench/reports/report_bench"
"$bench" order 100 15
"$bench" catalogue "${1:-2000}"
