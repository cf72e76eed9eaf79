#!/usr/bin/env bash
# Product query on a generated catalogue: the program (query + derived fields) beside the sqlite3
# tool running the same SQL, and the peak memory of both.
#   bash bench/orders/run-product-query.sh [BUILD_DIR] [PRODUCTS]
set -euo pipefail
build=${1:-build}
products=${2:-100000}
bench="$build/bench/orders/product_query_bench"
repcli="$build/tools/repcli/repcli"
db=${REP_BENCH_DB:-/tmp/rep_bench_products.frm}
export REP_BENCH_DB=$db

"$bench" --make-db "$db" --products "$products"

params=".param set :ESTADO 'PR'
.param set :CLIENTE '12'
.param set :IDCLIENTE 12
.param set :ID_FILIAL 1"

run_sqlite() { # label, sql file: wall and CPU time of the tool writing every row to /dev/null
    local times
    times=$( { echo "$params"; cat "$2"; } | /usr/bin/time -f '%e %U %S' sqlite3 -batch "$db" 2>&1 >/dev/null)
    read -r wall user sys <<<"$times"
    printf '%-34s %6.0f ms wall %6.0f ms cpu\n' "sqlite3 tool, $1" "$(echo "$wall * 1000" | bc)" \
        "$(echo "($user + $sys) * 1000" | bc)"
}

"$repcli" products --db "$db" --customer 12 --state PR --branch 1 --sql >/tmp/rep_bench_full.sql
"$repcli" products --db "$db" --customer 12 --state PR --branch 1 --search "FILTRO GOL" --sql >/tmp/rep_bench_words.sql
for i in 1 2 3; do run_sqlite "full query (run $i)" /tmp/rep_bench_full.sql; done
for i in 1 2 3; do run_sqlite "two words (run $i)" /tmp/rep_bench_words.sql; done

"$bench" --benchmark_counters_tabular=true

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2 " kB"}'; }
echo "peak memory, sqlite3 tool, full query:   $( { echo "$params"; cat /tmp/rep_bench_full.sql; } | peak sqlite3 -batch "$db")"
echo "peak memory, program load, full query:   $(peak "$bench" --once "$db")"
echo "peak memory, program load, two words:    $(peak "$bench" --once "$db" --search "FILTRO GOL")"
echo "peak memory, repcli products, full:      $(peak "$repcli" products --db "$db" --customer 12 --state PR --branch 1)"
