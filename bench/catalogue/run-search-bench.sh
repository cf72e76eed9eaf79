#!/usr/bin/env bash
# Two-word product search with a customer's prices on a generated catalogue: the program from the
# typed words to the filled grid model, beside the sqlite3 tool running the same SQL (through the
# word index and over the plain columns), and the memory of holding the result.
#   bash bench/catalogue/run-search-bench.sh [BUILD_DIR] [PRODUCTS]
set -euo pipefail
build=${1:-build}
products=${2:-100000}
db=${REP_BENCH_DB:-/tmp/rep_bench_search.frm}
export REP_BENCH_DB=$db

"$build/bench/orders/product_query_bench" --make-db "$db" --products "$products"
"$build/bench/catalogue/search_bench" --prepare "$db"

"$build/bench/catalogue/search_bench" --sql "$db" >/tmp/rep_search_indexed.sql
"$build/bench/catalogue/search_bench" --sql "$db" --no-index >/tmp/rep_search_columns.sql
run_sqlite() { # label, sql file: the tool writing every row to /dev/null
    local times
    times=$( { cat "$2"; } | /usr/bin/time -f '%e %U %S' sqlite3 -batch "$db" 2>&1 >/dev/null)
    read -r wall user sys <<<"$times"
    printf '%-40s %6.0f ms wall %6.0f ms cpu\n' "sqlite3 tool, $1" "$(echo "$wall * 1000" | bc)" \
        "$(echo "($user + $sys) * 1000" | bc)"
}
for i in 1 2 3; do run_sqlite "two words, word index (run $i)" /tmp/rep_search_indexed.sql; done
for i in 1 2 3; do run_sqlite "two words, plain columns (run $i)" /tmp/rep_search_columns.sql; done

"$build/bench/catalogue/search_bench" --benchmark_counters_tabular=true

echo "one search held in the model, word index:    $("$build/bench/catalogue/search_bench" --once "$db")"
echo "one search held in the model, plain columns: $("$build/bench/catalogue/search_bench" --once "$db" --no-index)"

# The window listing the whole catalogue, driven offscreen, at scales 10, 25 and 50 (2 000 products a
# scale): first rows drawn after "&Pesquisar" and the process's memory over a sequence of searches.
if [[ -x "$build/bench/catalogue/search_window_bench" && "${REP_BENCH_WINDOW:-1}" != 0 ]]; then
    for scale in 10 25 50; do
        scaled=/tmp/rep_bench_window_$scale.frm
        "$build/bench/orders/product_query_bench" --make-db "$scaled" --products $((scale * 2000)) >/dev/null
        "$build/bench/catalogue/search_bench" --prepare "$scaled" >/dev/null
        echo "== janela de pesquisa, escala $scale ($((scale * 2000)) produtos)"
        "$build/bench/catalogue/search_window_bench" "$scaled"
    done
fi
