#!/usr/bin/env bash
# Customer search by two words over a generated customer table with open titles: the program
# (query + in-memory list) beside the sqlite3 tool running the same SQL.
#   bash bench/catalogue/run-customer-search.sh [BUILD_DIR] [CUSTOMERS]
set -euo pipefail
build=${1:-build}
customers=${2:-20000}
bench="$build/bench/catalogue/customer_search_bench"
db=${REP_BENCH_DB:-/tmp/rep_bench_customers.frm}
export REP_BENCH_DB=$db

"$bench" --make-db "$db" --customers "$customers"
"$bench" --sql >/tmp/rep_bench_customers.sql
echo "titles: $(sqlite3 "$db" 'SELECT COUNT(*) FROM TB_DOCUMENTOS_ABERTOS')"

for i in 1 2 3 4 5; do
  times=$( /usr/bin/time -f '%e %U %S' sqlite3 -batch "$db" </tmp/rep_bench_customers.sql 2>&1 >/dev/null)
  read -r wall user sys <<<"$times"
  printf 'sqlite3 tool, two words (run %d): %6.0f ms wall %6.0f ms cpu\n' "$i" \
    "$(echo "$wall * 1000" | bc)" "$(echo "($user + $sys) * 1000" | bc)"
done

"$bench" --benchmark_counters_tabular=true
