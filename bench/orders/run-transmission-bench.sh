#!/usr/bin/env bash
# Transmission of one order of LINES lines to the reference server on loopback: the server seeded
# at SCALE, a full `repcli sync`, the order made with `repcli order new` and `repcli order import`
# (LINES priced products spread over the catalogue), then order_transmission_bench: the packing,
# the size of the request, the call alone and the whole worker run, each over RUNS fresh copies
# of the order. Ends by checking that the server stored every copy with all its lines.
#
#   bash bench/orders/run-transmission-bench.sh [BUILD_DIR] [LINES] [RUNS] [SCALE]
#
# The work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
LINES=${2:-500}
RUNS=${3:-15}
SCALE=${4:-1}
BENCH="$BUILD_DIR/bench/orders/order_transmission_bench"
command -v "$BENCH" >/dev/null || { echo "falta: $BENCH" >&2; exit 1; }
source "$(dirname "$0")/../common/sync-server.sh"
bench_init "$BUILD_DIR"
bench_start_server "$SCALE"

APP="$WORK/app"
bench_make_app "$APP"
export REP_ONLINE=1 REP_ECHO_URLS=

echo "== sincronização completa"
"$REPCLI" sync --app-dir "$APP" --full >"$WORK/sync.log"
tail -1 "$WORK/sync.log"

echo "== pedido de $LINES itens"
CUSTOMER=$(sqlite3 "$APP/DADOS.FRM" "SELECT CAST(CODIGO AS INTEGER) FROM TB_CLIENTE ORDER BY CODIGO LIMIT 1")
ORDER=$("$REPCLI" order new --app-dir "$APP" --customer "$CUSTOMER")
# LINES priced products spread over the catalogue: code;quantity;line number.
sqlite3 -separator ';' "$APP/DADOS.FRM" "WITH priced AS (SELECT CODIGO, ROW_NUMBER() OVER (ORDER BY IDPRODUTO) AS k, \
  COUNT(*) OVER () AS c FROM TB_PRODUTO WHERE LIBERADO = 'S' AND COALESCE(PRECO, 0) > 0) \
  SELECT CODIGO, 1 + k % 7, 0 FROM priced WHERE c < $LINES OR k % (c / $LINES) = 0 LIMIT $LINES" \
  >"$WORK/itens.txt"
"$REPCLI" order import "$ORDER" "$WORK/itens.txt" --keep-punctuation --app-dir "$APP" >"$WORK/import.log"
echo "   pedido $ORDER: $(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = $ORDER") itens," \
  "valor $(sqlite3 "$APP/DADOS.FRM" "SELECT VALOR FROM TB_PEDIDO WHERE IDPEDIDO = $ORDER")"

echo "== transmissão ($RUNS cópias por medida)"
"$BENCH" --app-dir "$APP" --order "$ORDER" --runs "$RUNS"

echo "== conferência no servidor: pedidos recebidos e itens de cada um"
sqlite3 "$WORK/server.db" "SELECT COUNT(*) || ' pedidos recebidos; itens por pedido: ' || MIN(n) || ' a ' || MAX(n) \
  FROM (SELECT COUNT(I.ID) AS n FROM PEDIDO P LEFT JOIN PEDIDO_ITEM I ON I.PD_NUMPED = P.PD_NUMPED \
  WHERE P.ORIGEM IS NOT NULL GROUP BY P.PD_NUMPED)"
