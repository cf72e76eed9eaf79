#!/usr/bin/env bash
# Start to login window, on an empty database and on one synchronised from the reference server
# seeded at SCALE (50: about 100 000 products). Each folder is started RUNS times with the splash
# pause of 1500 ms and RUNS times without it: "além da pausa" is the start's own time, and the CPU
# difference between the two is what the pause itself costs. The start compacts the file only when
# more than a quarter of it is free (a synchronisation does it at its end when so), so a freshly
# synchronised file is not compacted by its first start. The baseline of the same run is what a start
# paid when it compacted: a VACUUM of the whole file.
#
#   bench/app/run-startup-bench.sh [BUILD_DIR] [SCALE] [RUNS]
set -euo pipefail

BUILD_DIR=${1:-$(dirname "$0")/../../build}
SCALE=${2:-50}
RUNS=${3:-5}
BENCH="$BUILD_DIR/bench/app/startup_bench"
command -v "$BENCH" >/dev/null || { echo "falta: $BENCH" >&2; exit 1; }
source "$(dirname "$0")/../common/sync-server.sh"
bench_init "$BUILD_DIR"
export QT_QPA_PLATFORM=offscreen

bench_make_db "$WORK/vazio"
bench_start_server "$SCALE"
echo "== repcli sync --full"
bench_make_app "$WORK/escala"
REP_ONLINE=1 REP_ECHO_URLS= "$REPCLI" sync --app-dir "$WORK/escala" --full | tail -1
kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=
echo "produtos: $(sqlite3 "$WORK/escala/DADOS.FRM" 'SELECT COUNT(*) FROM TB_PRODUTO'), arquivo: $(( $(stat -c %s "$WORK/escala/DADOS.FRM") / 1048576 )) MiB, páginas livres: $(sqlite3 "$WORK/escala/DADOS.FRM" 'PRAGMA freelist_count') de $(sqlite3 "$WORK/escala/DADOS.FRM" 'PRAGMA page_count')"

for folder in vazio escala; do
  echo "== $folder: a primeira partida depois da atualização"
  "$BENCH" "$WORK/$folder" 1 1500 | tail -1
  echo "-- $RUNS partidas com a pausa de 1500 ms"
  "$BENCH" "$WORK/$folder" "$RUNS" 1500 | tail -1
  echo "-- $RUNS partidas sem pausa"
  "$BENCH" "$WORK/$folder" "$RUNS" 0 | tail -1
  cp "$WORK/$folder/DADOS.FRM" "$WORK/copia.frm"
  start=$(date +%s.%N)
  sqlite3 "$WORK/copia.frm" VACUUM
  echo "-- referência: VACUUM do arquivo inteiro (o que uma partida que compacta paga): $(echo "$(date +%s.%N) - $start" | bc) s"
  start=$(date +%s.%N)
  sqlite3 "$WORK/copia.frm" "PRAGMA quick_check" >/dev/null
  echo "-- PRAGMA quick_check (feito durante a pausa, fora da linha da interface): $(echo "$(date +%s.%N) - $start" | bc) s"
done
