#!/usr/bin/env bash
# Full synchronisation benchmark: `repcli sync --full` against the reference server seeded at
# SCALE (50: about 100 000 products), with wall time and peak memory of repcli, the download and
# insert time and rows/s of each step, and for the large tables the time the sqlite3 tool takes to
# load the same rows from a prepared SQL file in one transaction.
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

echo "== passos (download = pedido ao servidor e leitura da resposta; gravação = linhas no banco local;"
echo "   MB = maior memória residente do repcli do início do passo ao fim da gravação, amostrada a cada 20 ms)"
# A count line ("[  5.139] 100000 produtos ...") ends the download that its step's start line began;
# the next line ends the writing.
printf "%-55s %8s %9s %9s %10s %6s\n" "passo" "linhas" "download" "gravação" "linhas/s" "MB"
awk '
  FNR == NR { at[NR] = $1; rss[NR] = $2; n = NR; next }
  function peak(from, to,   i, m) { m = 0; for (i = 1; i <= n; i++) if (at[i] >= from && at[i] <= to && rss[i] > m) m = rss[i]; return m ? sprintf("%.0f", m / 1024) : "-" }
  { t = substr($0, 2, index($0, "]") - 2) + 0; text = substr($0, index($0, "]") + 2) }
  pending { w = t - counted; printf "%-55s %8d %9.3f %9.3f %10.0f %6s\n", label, rows, download, w, (w > 0 ? rows / w : 0), peak(started, t); pending = 0 }
  text ~ /^[0-9]+ / { rows = text + 0; label = substr(text, index(text, " ") + 1); download = t - started; counted = t; pending = 1; next }
  { started = t }
' "$WORK/rss.txt" "$WORK/sync.log"

echo "== sqlite3: as mesmas linhas de um arquivo SQL preparado, numa transação"
printf "%-25s %8s %9s %10s\n" "tabela" "linhas" "segundos" "linhas/s"
for table in TB_PRODUTO TB_FORNECEDOR_PRODUTO TB_CODIGO_ORIGINAL TB_ULTIMASVENDAS TB_HISTORICO_PEDIDOS \
             TB_VENDAS TB_ITENS_CONCORRENTES TB_DOCUMENTOS_ABERTOS TB_CLIENTE; do
  rows=$(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM $table")
  { echo "BEGIN;"; sqlite3 -cmd ".mode insert $table" "$APP/DADOS.FRM" "SELECT * FROM $table"; echo "COMMIT;"; } \
    >"$WORK/$table.sql"
  cp "$WORK/fresh.frm" "$WORK/load.frm"
  start=$(date +%s.%N)
  sqlite3 "$WORK/load.frm" <"$WORK/$table.sql"
  end=$(date +%s.%N)
  python3 -c "import sys; s=float(sys.argv[3])-float(sys.argv[2]); print('%-25s %8d %9.3f %10.0f' % (sys.argv[1], int(sys.argv[4]), s, int(sys.argv[4])/s))" \
    "$table" "$start" "$end" "$rows"
done
