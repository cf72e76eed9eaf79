#!/usr/bin/env bash
# Customer and seller rankings over TB_VENDAS of ROWS sales (a million by default): the program
# (query, then query + grid model) beside the sqlite3 tool running the same SQL, with the plans.
#   bash bench/analytics/run-ranking-bench.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-1000000}
bench="$build/bench/analytics/ranking_bench"
db=${REP_BENCH_DB:-/tmp/rep_bench_vendas.frm}

[ -f "$db" ] && [ "${REP_BENCH_REUSE:-0}" = 1 ] || "$bench" --make-db "$db" --rows "$rows"

for which in customers sellers customers-month sellers-month; do
  sql=$("$bench" --sql "$which")
  echo "== sqlite3 tool, $which"
  sqlite3 "$db" "EXPLAIN QUERY PLAN $sql" | sed 's/^/  plan: /'
  walls=()
  for i in 1 2 3 4 5 6 7; do
    times=$( { /usr/bin/time -f '%e %U %S' sqlite3 -batch "$db" "$sql" >/dev/null; } 2>&1)
    read -r wall user sys <<<"$times"
    walls+=("$(echo "$wall * 1000" | bc)")
  done
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n 4p)
  echo "  wall median of 7: ${median} ms"
done

"$bench" --db "$db" --runs 7
