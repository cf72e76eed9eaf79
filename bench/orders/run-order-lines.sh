#!/usr/bin/env bash
# Order entry on the 100 000-product catalogue: adding a line to an order of 100, 300 and 700 lines
# (lines kept current, beside the anchor that reloads and sums them all) and loading it, medians
# and peak memory.
#   bash bench/orders/run-order-lines.sh [BUILD_DIR] [PRODUCTS]
set -euo pipefail
build=${1:-build}
products=${2:-100000}
db=${REP_BENCH_DB:-/tmp/rep_bench_products.frm}
if [[ ! -f "$db" ]]; then
    "$build/bench/orders/product_query_bench" --make-db "$db" --products "$products"
fi
/usr/bin/time -f 'peak resident (time -v): %M kB, wall %e s' "$build/bench/orders/order_line_bench" "$db" \
    --sizes 100,300,700 --adds 30 --loads 50
