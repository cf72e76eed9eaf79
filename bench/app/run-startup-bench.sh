#!/usr/bin/env bash
# Start to login window, on an empty database and on one synchronised from the reference server
# seeded at SCALE (50: about 100 000 products). Each folder is started RUNS times with the splash
# pause of 1500 ms and RUNS times without it: "além da pausa" is the start's own time, and the CPU
# difference between the two is what the pause itself costs. The baseline of the same run is what
# every start paid before the compaction became occasional: a VACUUM of the whole file.
#
#   bench/app/run-startup-bench.sh [BUILD_DIR] [SCALE] [RUNS]
set -euo pipefail

BUILD_DIR=${1:-$(dirname "$0")/../../build}
SCALE=${2:-50}
RUNS=${3:-5}
BENCH="$BUILD_DIR/bench/app/startup_bench"
REPCLI="$BUILD_DIR/tools/repcli/repcli"
SERVER="$BUILD_DIR/salesserver/salesserver"
for tool in "$BENCH" "$REPCLI" "$SERVER" sqlite3 python3; do
  command -v "$tool" >/dev/null || { echo "falta: $tool" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ "${KEEP:-0}" = 1 ] && echo "pasta mantida: $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

new_app() { # folder with a database and the demo user
  mkdir -p "$1"
  "$REPCLI" db create "$1/DADOS.FRM" >/dev/null 2>&1
  sqlite3 "$1/DADOS.FRM" "INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO) \
    VALUES (1, 'DEMO', '$("$REPCLI" cipher encrypt 1234)', '')"
}

new_app "$WORK/vazio"

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "== salesserver --seed demo --scale $SCALE e repcli sync --full"
"$SERVER" --db "$WORK/server.db" --port "$PORT" --bind 127.0.0.1 --seed demo --scale "$SCALE" \
  >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 1200); do
  grep -q "ouvindo" "$WORK/server.log" 2>/dev/null && break
  kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log"; exit 1; }
  sleep 0.5
done
new_app "$WORK/escala"
"$REPCLI" config server --app-dir "$WORK/escala" --host1 127.0.0.1 --host2 127.0.0.1 --port "$PORT" \
  --user rest --password rest >/dev/null
REP_ONLINE=1 REP_ECHO_URLS= "$REPCLI" sync --app-dir "$WORK/escala" --full | tail -1
kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=
echo "produtos: $(sqlite3 "$WORK/escala/DADOS.FRM" 'SELECT COUNT(*) FROM TB_PRODUTO'), arquivo: $(( $(stat -c %s "$WORK/escala/DADOS.FRM") / 1048576 )) MiB"

for folder in vazio escala; do
  echo "== $folder: a primeira partida compacta (nunca compactado), as seguintes não"
  "$BENCH" "$WORK/$folder" 1 1500 | tail -1
  echo "-- $RUNS partidas com a pausa de 1500 ms"
  "$BENCH" "$WORK/$folder" "$RUNS" 1500 | tail -1
  echo "-- $RUNS partidas sem pausa"
  "$BENCH" "$WORK/$folder" "$RUNS" 0 | tail -1
  cp "$WORK/$folder/DADOS.FRM" "$WORK/copia.frm"
  start=$(date +%s.%N)
  sqlite3 "$WORK/copia.frm" VACUUM
  echo "-- referência: VACUUM do arquivo inteiro (o que cada partida fazia antes): $(echo "$(date +%s.%N) - $start" | bc) s"
  start=$(date +%s.%N)
  sqlite3 "$WORK/copia.frm" "PRAGMA quick_check" >/dev/null
  echo "-- PRAGMA quick_check (feito durante a pausa, fora da linha da interface): $(echo "$(date +%s.%N) - $start" | bc) s"
done
