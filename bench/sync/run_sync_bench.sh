#!/usr/bin/env bash
# Full synchronisation benchmark: `repcli sync --full` against the reference server seeded at
# SCALE (50: about 100 000 products), with wall time and peak memory of repcli and of the server,
# the time and memory between the log lines of the run (a step's rows are written while its answer
# arrives), and the baseline: the sqlite3 tool loading the same rows of every table the run fills
# from a prepared SQL file in one transaction, with the ratio of the two wall times.
#
#   bench/sync/run_sync_bench.sh [BUILD_DIR] [SCALE]
#
# Everything runs on 127.0.0.1; the work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
SCALE=${2:-50}
REPCLI="$BUILD_DIR/tools/repcli/repcli"
SERVER="$BUILD_DIR/salesserver/salesserver"
for tool in "$REPCLI" "$SERVER" /usr/bin/time sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "falta: $tool" >&2; exit 1; }
done

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] && echo "pasta mantida: $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "== salesserver --seed demo --scale $SCALE (porta $PORT)"
"$SERVER" --db "$WORK/server.db" --port "$PORT" --bind 127.0.0.1 --seed demo --scale "$SCALE" \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 600); do
  grep -q "ouvindo" "$WORK/server.log" 2>/dev/null && break
  kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log"; exit 1; }
  sleep 0.5
done
grep -q "ouvindo" "$WORK/server.log" || { echo "o servidor não respondeu" >&2; exit 1; }
head -1 "$WORK/server.log"

APP="$WORK/app"
mkdir -p "$APP"
"$REPCLI" db create "$APP/DADOS.FRM" >/dev/null 2>&1
cp "$APP/DADOS.FRM" "$WORK/fresh.frm"
sqlite3 "$APP/DADOS.FRM" "INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO) \
  VALUES (1, 'DEMO', '$("$REPCLI" cipher encrypt 1234)', '')"
"$REPCLI" config server --app-dir "$APP" --host1 127.0.0.1 --host2 127.0.0.1 --port "$PORT" \
  --user rest --password rest >/dev/null

echo "== repcli sync --full"
REP_ONLINE=1 REP_ECHO_URLS= python3 "$(dirname "$0")/sample_rss.py" "$WORK/rss.txt" \
  "$REPCLI" sync --app-dir "$APP" --full --times >"$WORK/sync.log" 2>"$WORK/sync.time"
tail -1 "$WORK/sync.log"
grep -E "Elapsed \(wall clock\)|Maximum resident set size" "$WORK/sync.time" | sed 's/^\s*//'

SERVER_RSS=$(awk '/VmHWM/ {print $2}' /proc/$SERVER_PID/status)
echo "salesserver: pico de memória residente ${SERVER_RSS} kB"

echo "== linhas do registro (segundos desde a linha anterior; MB = maior memória residente do repcli"
echo "   nesse intervalo, amostrada a cada 20 ms)"
printf "%9s %6s  %s\n" "segundos" "MB" "linha"
awk '
  FNR == NR { at[NR] = $1; rss[NR] = $2; n = NR; next }
  function peak(from, to,   i, m) { m = 0; for (i = 1; i <= n; i++) if (at[i] >= from && at[i] <= to && rss[i] > m) m = rss[i]; return m ? sprintf("%.0f", m / 1024) : "-" }
  { t = substr($0, 2, index($0, "]") - 2) + 0; text = substr($0, index($0, "]") + 2)
    printf "%9.3f %6s  %s\n", t - last, peak(last, t), text; last = t }
' "$WORK/rss.txt" "$WORK/sync.log"

echo "== sqlite3: as mesmas linhas de cada tabela que a atualização preenche, de um arquivo SQL, numa transação"
TABLES="TB_PRODUTO TB_EMPRESA TB_ESTADO TB_PRAZO TB_MARCAS TB_OFERTAS TB_ITENS_OFERTAS TB_CLIENTE \
  TB_TRANSPORTADORA TB_DOCUMENTOS_ABERTOS TB_DESCONTO_AV TB_CONVCLIENTEPROD TB_CONCORRENTES \
  TB_ITENS_CONCORRENTES TB_FORNECEDOR_PRODUTO TB_HISTORICO_PEDIDOS TB_VENDAS TB_CODIGOS_FATURAMENTO \
  TB_AVISO TB_CODIGO_ORIGINAL TB_ULTIMASVENDAS TB_PROTOCOLOS TB_NEGOCIADO TB_COMPONENTES TB_FRETES"
{
  echo "BEGIN;"
  for table in $TABLES; do sqlite3 -cmd ".mode insert $table" "$APP/DADOS.FRM" "SELECT * FROM $table"; done
  echo "COMMIT;"
} >"$WORK/all.sql"
ROWS=0
for table in $TABLES; do ROWS=$((ROWS + $(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM $table"))); done
cp "$WORK/fresh.frm" "$WORK/load.frm"
start=$(date +%s.%N)
sqlite3 "$WORK/load.frm" <"$WORK/all.sql"
end=$(date +%s.%N)
SYNC_WALL=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$WORK/sync.time")
python3 -c "import sys; t=float(sys.argv[2])-float(sys.argv[1]); w=float(sys.argv[4]); print('%d linhas: sqlite3 %.2f s; repcli sync --full %.2f s; razão %.2f' % (int(sys.argv[3]), t, w, w/t))" \
  "$start" "$end" "$ROWS" "$SYNC_WALL"
