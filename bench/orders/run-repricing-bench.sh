#!/usr/bin/env bash
# Repricing of open orders inside a full synchronisation: the reference server seeded at SCALE
# (50: about 100 000 products), a first `repcli sync --full`, ORDERS open orders of LINES lines
# each written into the local database, every list price of the catalogue changed on the server,
# and a second `repcli sync --full --times`. Reports the time of the repricing step (from
# "Atualizando pedidos ainda não transmitidos" to its end line), the whole second run, the share
# of the repricing in it, and the peak memory of that run.
#
#   bash bench/orders/run-repricing-bench.sh [BUILD_DIR] [SCALE] [ORDERS] [LINES]
#
# With BASE_REPCLI=path/to/another/repcli the second run is made PAIRS times (default 3) by each
# repcli in turn, base first, each from the same copy of the local database, against the same
# server: every run prints its repricing time, its whole time and the share, then the medians of
# both, the peak memory (maximum resident set) of each, and whether the two stored the same lines
# and order values.
#
# Everything runs on 127.0.0.1; the work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
SCALE=${2:-50}
ORDERS=${3:-200}
LINES=${4:-50}
source "$(dirname "$0")/../common/sync-server.sh"
bench_init "$BUILD_DIR"
bench_start_server "$SCALE"

APP="$WORK/app"
bench_make_app "$APP"
export REP_ONLINE=1 REP_ECHO_URLS=

echo "== primeira sincronização completa"
"$REPCLI" sync --app-dir "$APP" --full >"$WORK/first.log"
tail -1 "$WORK/first.log"
echo "   $(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM TB_PRODUTO") produtos," \
  "$(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM TB_CLIENTE") clientes"

echo "== $ORDERS pedidos em aberto de $LINES itens"
# Each order takes a customer of the representative and LINES priced products spread over the
# catalogue, with a discount of 5 % (within the products' maxima or replaced by them).
sqlite3 "$APP/DADOS.FRM" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ORDERS),
     customers AS (SELECT CODIGO, ROW_NUMBER() OVER (ORDER BY CODIGO) - 1 AS k FROM TB_CLIENTE),
     ccount AS (SELECT COUNT(*) AS c FROM customers)
INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO, CODIGOFATURAMENTO, TIPOFRETE, AVISTA, APLICAR_PROMOCAO,
                       VALOR, VALORFRETE, ATIVO, DATAPEDIDO, DATABUSCA)
SELECT customers.CODIGO, 'Aberto', CASE WHEN i % 4 = 0 THEN '03070' ELSE '10000' END, 'FOB', 'N', 'S', 0, 0,
       'S', '13/12/2026', '20261213'
FROM n CROSS JOIN ccount JOIN customers ON customers.k = n.i % ccount.c
ORDER BY n.i;
WITH RECURSIVE l(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM l WHERE j < $LINES - 1),
     priced AS (SELECT CODIGO, ROW_NUMBER() OVER (ORDER BY IDPRODUTO) - 1 AS k FROM TB_PRODUTO
                WHERE LIBERADO = 'S' AND COALESCE(PRECO, 0) > 0),
     total AS (SELECT COUNT(*) AS c FROM priced)
INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, NUMEROITEM, QUANTIDADE, VALORUNITARIO, DESCONTO01,
                             DESCONTO11)
SELECT P.IDPEDIDO, priced.CODIGO, l.j + 1, 1 + l.j % 7, 1, 5, 5
FROM TB_PEDIDO P CROSS JOIN l CROSS JOIN total
JOIN priced ON priced.k = (P.IDPEDIDO * 7919 + l.j * 104729) % total.c;
COMMIT;
SQL
echo "   $(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM TB_ITENS_PEDIDO") itens"

echo "== todos os preços de lista do catálogo mudam no servidor"
NOW=$(python3 -c 'import time; print(int(time.time() * 1000))')
sqlite3 "$WORK/server.db" "UPDATE PRODUTO SET PR_PRECO = ROUND(PR_PRECO * 1.05, 2), ALTERACAO = $NOW \
  WHERE EXCLUIDO = 0"

# Prints "REPRICING TOTAL" of a run's --times log.
repricing_times() {
  python3 - "$1" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
stamped = [l for l in lines if re.match(r"\[\s*[0-9.]+\]", l)]
stamp = lambda line: float(re.match(r"\[\s*([0-9.]+)\]", line).group(1))
start = next(stamp(l) for l in lines if l.endswith("Atualizando pedidos ainda não transmitidos"))
end = next(stamp(l) for l in lines if "Fim da atualização dos pedidos ainda não transmitidos" in l)
print("%.3f %.3f" % (end - start, stamp(stamped[-1])))
PY
}

# What a repricing stored: every line column and the order values it totals.
stored_digest() {
  sqlite3 "$1" "SELECT * FROM TB_ITENS_PEDIDO ORDER BY IDITENSPEDIDO; \
    SELECT IDPEDIDO, VALOR, DESPESAS, VALORFRETE, TIPOFRETE FROM TB_PEDIDO ORDER BY IDPEDIDO" | md5sum | cut -c1-32
}

if [ -n "${BASE_REPCLI:-}" ]; then
  PAIRS=${PAIRS:-3}
  cp "$APP/DADOS.FRM" "$WORK/before.FRM"
  echo "== segunda sincronização completa, $PAIRS pares base/novo (base: $BASE_REPCLI)"
  : >"$WORK/pairs.txt"
  for pair in $(seq 1 "$PAIRS"); do
    for side in base novo; do
      bin=$REPCLI
      [ "$side" = base ] && bin=$BASE_REPCLI
      cp "$WORK/before.FRM" "$APP/DADOS.FRM"
      rm -f "$APP/DADOS.FRM-wal" "$APP/DADOS.FRM-shm"
      /usr/bin/time -f %M -o "$WORK/$side.rss" "$bin" sync --app-dir "$APP" --full --times >"$WORK/$side.log"
      read -r reprice total < <(repricing_times "$WORK/$side.log")
      digest=$(stored_digest "$APP/DADOS.FRM")
      rss=$(tail -1 "$WORK/$side.rss")
      echo "$side $reprice $total $digest $rss" >>"$WORK/pairs.txt"
      printf '   par %d %-4s recálculo %.3f s de %.3f s (%.1f %%)  pico %.1f MiB  %s  carga %s\n' "$pair" \
        "$side" "$reprice" "$total" "$(python3 -c "print(100 * $reprice / $total)")" \
        "$(python3 -c "print($rss / 1024)")" "$digest" "$(cut -d' ' -f1 /proc/loadavg)"
    done
  done
  python3 - "$WORK/pairs.txt" <<'PY'
import statistics, sys
runs = [l.split() for l in open(sys.argv[1])]
for side in ("base", "novo"):
    r = [float(x[1]) for x in runs if x[0] == side]
    t = [float(x[2]) for x in runs if x[0] == side]
    s = [100 * a / b for a, b in zip(r, t)]
    m = [int(x[4]) / 1024 for x in runs if x[0] == side]
    print("%s: recálculo mediana %.3f s (%.3f-%.3f), sincronização %.3f s (%.3f-%.3f), parcela %.1f %% (%.1f-%.1f), "
          "pico de memória %.1f MiB (%.1f-%.1f)"
          % (side, statistics.median(r), min(r), max(r), statistics.median(t), min(t), max(t),
             statistics.median(s), min(s), max(s), statistics.median(m), min(m), max(m)))
digests = {x[3] for x in runs}
print("valores gravados: " + ("iguais em todas as execuções" if len(digests) == 1 else "DIFERENTES"))
PY
  exit 0
fi

echo "== segunda sincronização completa, com o recálculo dos pedidos"
/usr/bin/time -v "$REPCLI" sync --app-dir "$APP" --full --times >"$WORK/second.log" 2>"$WORK/second.time"
tail -1 "$WORK/second.log"
grep -E "pedidos ainda não transmitidos" "$WORK/second.log" | sed 's/^/   /'
read -r reprice total < <(repricing_times "$WORK/second.log")
printf 'recálculo dos pedidos: %.3f s de %.3f s da sincronização completa (%.1f %%)\n' "$reprice" "$total" \
  "$(python3 -c "print(100 * $reprice / $total)")"
grep -E "Elapsed \(wall clock\)|Maximum resident set size" "$WORK/second.time" | sed 's/^\s*/   /'
echo "== conferência: valor dos pedidos = soma dos itens"
sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) || ' pedidos, ' || SUM(ABS(P.VALOR - (SELECT SUM(QUANTIDADENF * VALORNF + \
  QUANTIDADEOS * VALOROS) FROM TB_ITENS_PEDIDO I WHERE I.IDPEDIDO = P.IDPEDIDO)) > 1e-6) || ' divergentes, ' || \
  (SELECT COUNT(*) FROM TB_ITENS_PEDIDO) || ' itens' FROM TB_PEDIDO P"
