#!/usr/bin/env bash
# What the two covering indexes of the sales rankings cost the synchronisation's reload of
# TB_VENDAS (the table emptied and written again in one transaction, as its import does) and what
# they save the customer and seller rankings, measured with the sqlite3 tool on ROWS sales
# (20 000 customers, 60 sellers, six months).
#   bash bench/analytics/run-index-cost.sh [ROWS] [RUNS]
# Prints the median CPU time (ms) of RUNS runs of each step, without and with the indexes.
set -euo pipefail
rows=${1:-30000}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db="$work/vendas.frm"

sqlite3 "$db" <<SQL
CREATE TABLE TB_VENDAS (
  CLIENTE text, VALOR REAL, MES text, MESNOME text(5), VENDEDOR text(100), PEDIDO text,
  DATA_VENDA text, DATA_BUSCA text
);
CREATE TABLE ORIGEM AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows),
  s AS (SELECT i, 1 + abs(random()) % 20000 AS c, abs(random()) % 183 AS d FROM n)
SELECT printf('%06d-CLIENTE %d AUTO PECAS LTDA', c, c) AS CLIENTE,
       (1000 + abs(random()) % 500000) / 100.0 AS VALOR,
       strftime('%m/%Y', date('2026-03-01', '+' || d || ' days')) AS MES,
       'MES' AS MESNOME,
       printf('%05d-VENDEDOR %d', 1 + c % 60, 1 + c % 60) AS VENDEDOR,
       100000 + i AS PEDIDO,
       strftime('%d/%m/%Y', date('2026-03-01', '+' || d || ' days')) AS DATA_VENDA,
       strftime('%Y%m%d', date('2026-03-01', '+' || d || ' days')) AS DATA_BUSCA
  FROM s;
INSERT INTO TB_VENDAS SELECT * FROM ORIGEM;
SQL

reload="BEGIN; DELETE FROM TB_VENDAS; INSERT INTO TB_VENDAS SELECT * FROM ORIGEM; COMMIT;"
customers="SELECT CLIENTE, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS FROM TB_VENDAS WHERE (TB_VENDAS.CLIENTE IS NOT NULL) GROUP BY CLIENTE ORDER BY 2 DESC, 1;"
sellers="SELECT VENDEDOR, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS, COUNT(DISTINCT CLIENTE) CLIENTES FROM TB_VENDAS WHERE (TB_VENDAS.VENDEDOR IS NOT NULL) GROUP BY VENDEDOR ORDER BY SUM(VALOR) DESC, 1;"

# CPU time (user + system) of the sqlite3 process: the machine is shared, so wall time mostly
# measures the other work on it.
median() {
  local sql=$1 times=()
  for _ in $(seq "$runs"); do
    local cpu
    cpu=$( { /usr/bin/time -f '%U %S' sqlite3 -batch "$db" "$sql" >/dev/null; } 2>&1 | tail -1)
    times+=("$(echo "$cpu" | awk '{ printf "%d", ($1 + $2) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

report() {
  echo "  reload of $rows rows: $(median "$reload") ms cpu"
  echo "  customer ranking: $(median "$customers") ms cpu"
  echo "  seller ranking: $(median "$sellers") ms cpu"
}

echo "== $rows rows, no index (median of $runs)"
report
sqlite3 "$db" "CREATE INDEX IX_VENDAS_CLIENTE ON TB_VENDAS (CLIENTE, VALOR, DATA_BUSCA);
               CREATE INDEX IX_VENDAS_VENDEDOR ON TB_VENDAS (VENDEDOR, CLIENTE, VALOR, DATA_BUSCA);"
echo "== $rows rows, with the two indexes (median of $runs)"
sqlite3 "$db" "EXPLAIN QUERY PLAN $customers" | sed 's/^/  plan: /'
sqlite3 "$db" "EXPLAIN QUERY PLAN $sellers" | sed 's/^/  plan: /'
report
