#!/usr/bin/env bash
# Times the schema upgrade 1 -> 83 of a file holding 100 000 products, 10 000 customers and
# 5 000 orders with 50 000 lines, and of an empty version-1 file for comparison of peak memory.
# Usage: bench/store/run-upgrade-bench.sh [BUILD_DIR]   (targets: store_bench_makedb repcli)
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/store/store_bench_makedb" "$work/full.frm"
"$build/bench/store/store_bench_makedb" "$work/empty.frm" 0 0 0 0 >/dev/null
echo "arquivo antes: $(du -h "$work/full.frm" | cut -f1)"

measure() {
    local label=$1 file=$2
    /usr/bin/time -v "$build/tools/repcli/repcli" db upgrade "$file" >"$work/out" 2>"$work/time"
    local elapsed rss
    elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    echo "$label: $(cat "$work/out"); tempo $elapsed; memória máxima ${rss} KB"
}
measure "vazio" "$work/empty.frm"
measure "carga completa" "$work/full.frm"
echo "arquivo depois: $(du -h "$work/full.frm" | cut -f1)"
"$build/tools/repcli/repcli" db info "$work/full.frm" | grep -E "^(versão|TB_PRODUTO|TB_CLIENTE|TB_PEDIDO|TB_ITENS_PEDIDO|TB_PEDIDOSABERTO|CLIENTES_TEMP)\b"
