#!/usr/bin/env bash
# Full synchronisation benchmark: `repcli sync --full` against the reference server seeded at
# SCALE (50: about 100 000 products), with wall time and peak memory of repcli and of the server,
# the time and memory between the log lines of the run (a step's rows are written while its answer
# arrives), and the baseline: the sqlite3 tool loading the same rows of every table the run fills
# from a prepared SQL file in one transaction. Then REPS rounds, each timing the sqlite3 tool and a
# full synchronisation into an empty database one after the other (and, with BASE_BUILD=DIR, the
# repcli of another build too, against the same server), with the medians and the median of the
# ratios round by round: the machine may be shared, so single times say little. "sqlite3+idx" is
# the tool loading the same rows and building the product search's word index in the same
# transaction; the ratios "/ sqlite3+idx" compare with it.
#
#   bench/sync/run_sync_bench.sh [BUILD_DIR] [SCALE] [REPS]
#
# Everything runs on 127.0.0.1; the work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
SCALE=${2:-50}
REPS=${3:-5}
source "$(dirname "$0")/../common/sync-server.sh"
bench_init "$BUILD_DIR"
bench_start_server "$SCALE"
head -1 "$WORK/server.log"

APP="$WORK/app"
bench_make_app "$APP"
"$REPCLI" db create "$WORK/fresh.frm" >/dev/null 2>&1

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
  !/^\[/ { next } # lines without a time stamp (the closing message) are not timed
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
# The same load followed by the product search's word index, built as the run builds it (the
# statement that created it and the indexed expression, read from the synchronised file): the
# work the run does beyond the rows, for a like-for-like comparison.
INDEX_SQL=$(sqlite3 "$APP/DADOS.FRM" "SELECT sql FROM sqlite_master WHERE name = 'TB_BUSCA_PRODUTO'")
INDEX_EXPR=$(sqlite3 "$APP/DADOS.FRM" "SELECT substr(EXPRESSAO, instr(EXPRESSAO, '|') + 1) FROM TB_BUSCA_PRODUTO_ESTADO")
{
  sed '$d' "$WORK/all.sql"
  echo "$INDEX_SQL;"
  echo "INSERT INTO TB_BUSCA_PRODUTO (rowid, TEXTO) SELECT IDPRODUTO, $INDEX_EXPR FROM TB_PRODUTO;"
  echo "COMMIT;"
} >"$WORK/all-index.sql"
ROWS=0
for table in $TABLES; do ROWS=$((ROWS + $(sqlite3 "$APP/DADOS.FRM" "SELECT COUNT(*) FROM $table"))); done
echo "   $ROWS linhas; carga de uma rodada com o sqlite3 e com o repcli sync --full, $REPS rodadas"
echo "   (carga da máquina: $(cut -d' ' -f1-3 /proc/loadavg))"
"$REPCLI" db create "$WORK/empty-app.frm" >/dev/null 2>&1
sqlite3 "$WORK/empty-app.frm" "INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO) \
  VALUES (1, 'DEMO', '$("$REPCLI" cipher encrypt 1234)', '')"
BASE_REPCLI=${BASE_BUILD:+$BASE_BUILD/tools/repcli/repcli}
timed() { # LABEL COMMAND... -> "LABEL wall_s rss_kb" on fd 3
  local label=$1; shift
  /usr/bin/time -f "$label %e %M" -o "$WORK/one.time" "$@" >/dev/null 2>&1 || { echo "falhou: $label" >&2; exit 1; }
  cat "$WORK/one.time" >&3
}
exec 3>"$WORK/rounds.txt"
for round in $(seq 1 "$REPS"); do
  cp "$WORK/fresh.frm" "$WORK/load.frm"
  timed sqlite3 sh -c "sqlite3 '$WORK/load.frm' <'$WORK/all.sql'"
  cp "$WORK/fresh.frm" "$WORK/load.frm"
  timed sqlite3+idx sh -c "sqlite3 '$WORK/load.frm' <'$WORK/all-index.sql'"
  for tool in "$REPCLI" $BASE_REPCLI; do
    label=repcli; [ "$tool" = "$REPCLI" ] || label=base
    cp "$WORK/empty-app.frm" "$APP/DADOS.FRM"
    REP_ONLINE=1 REP_ECHO_URLS= timed "$label" "$tool" sync --app-dir "$APP" --full
  done
done
exec 3>&-
echo "   (carga da máquina ao fim: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$WORK/rounds.txt" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    label, wall, rss = line.split()
    runs.setdefault(label, []).append((float(wall), int(rss)))
base = [w for w, _ in runs["sqlite3"]]
indexed = [w for w, _ in runs["sqlite3+idx"]]
for label in ("sqlite3", "sqlite3+idx", "repcli", "base"):
    if label not in runs:
        continue
    walls = [w for w, _ in runs[label]]
    rss = max(r for _, r in runs[label]) / 1024
    line = "%-11s parede mediana %6.2f s (%s); pico de memória %5.1f MiB" % (
        label, statistics.median(walls), " ".join("%.2f" % w for w in walls), rss)
    if label != "sqlite3":
        ratios = [w / b for w, b in zip(walls, base)]
        line += "; razão / sqlite3 mediana %.2f (%s)" % (
            statistics.median(ratios), " ".join("%.2f" % r for r in ratios))
    if label in ("repcli", "base"):
        ratios = [w / b for w, b in zip(walls, indexed)]
        line += "; / sqlite3+idx %.2f" % statistics.median(ratios)
    print(line)
PY
