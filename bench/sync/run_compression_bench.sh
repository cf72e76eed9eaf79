#!/usr/bin/env bash
# Bytes and time of the morning synchronisation with and without compressed answers. The reference
# server is seeded once at each SCALE; for each gzip level in LEVELS (0: the server sends as it is)
# it is restarted on the same data, and a full run (`repcli sync --full` into an empty database)
# and the incremental run right after it go through a counting relay on loopback. Printed for each:
# the bytes the server sent, the wall time, the client's CPU time (repcli's user + system: what
# decoding costs the laptop), and the time those bytes take over a 2 and a 10 Mbit/s link
# (computed from the bytes, not measured through a shaped link).
#
# With LINK_MBIT and LINK_DELAY_MS set, the relay shapes each direction like a link of that
# bandwidth and one-way latency (LINK_MBIT=10 LINK_DELAY_MS=30: a 10 Mbit/s mobile link with a
# 60 ms round trip), and the wall time is the time over that link.
#
#   bench/sync/run_compression_bench.sh [BUILD_DIR] ["SCALES"] ["LEVELS"]
#
#   defaults: SCALES "10 25 50", LEVELS "0 1 6"
#
# Everything runs on 127.0.0.1; the work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
SCALES=${2:-10 25 50}
LEVELS=${3:-0 1 6}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../common/sync-server.sh"
bench_init "$BUILD_DIR"
RELAY_PID=

stop_all() {
  [ -n "$RELAY_PID" ] && kill "$RELAY_PID" 2>/dev/null && wait "$RELAY_PID" 2>/dev/null || true
  RELAY_PID=
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=
}
trap 'stop_all; bench_cleanup' EXIT

# restart_server LEVEL: the seeded server again on its data, answering at that gzip level.
restart_server() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  "$SERVER" --db "$WORK/server.db" --port "$PORT" --bind 127.0.0.1 --gzip-level "$1" >"$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 200); do
    grep -q "ouvindo" "$WORK/server.log" 2>/dev/null && return
    sleep 0.1
  done
  cat "$WORK/server.log"
  exit 1
}

# timed_sync LABEL ARGS...: one run through the relay; prints its line of the table.
timed_sync() {
  local label=$1
  shift
  local start end before received
  read -r before _ <"$WORK/count" # the relay counts from its start
  start=$(date +%s.%N)
  REP_ONLINE=1 REP_ECHO_URLS= /usr/bin/time -o "$WORK/cpu" -f "%U %S" \
    "$REPCLI" sync --app-dir "$APP" "$@" >"$WORK/sync.log" 2>&1 || { tail -5 "$WORK/sync.log"; exit 1; }
  end=$(date +%s.%N)
  sleep 0.2 # the relay writes its count once the connections close
  read -r received _ <"$WORK/count"
  received=$((received - before))
  read -r user system <"$WORK/cpu"
  awk -v label="$label" -v bytes="$received" -v start="$start" -v end="$end" -v cpu="$user" -v sys="$system" 'BEGIN {
    printf "%-26s %10.1f MiB %8.1f s %8.1f s %9.1f min %9.1f min\n", label, bytes / 1048576, end - start, cpu + sys,
      bytes * 8 / 2e6 / 60, bytes * 8 / 10e6 / 60 }'
}

for scale in $SCALES; do
  [ -n "$SERVER_PID" ] && { kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=; }
  rm -f "$WORK/server.db"
  bench_start_server "$scale"
  [ -n "$RELAY_PID" ] && { kill "$RELAY_PID"; wait "$RELAY_PID" 2>/dev/null || true; }
  python3 "$HERE/counting_relay.py" "$WORK/relay.port" "$PORT" "$WORK/count" ${LINK_MBIT:+"$LINK_MBIT" "${LINK_DELAY_MS:-0}"} &
  RELAY_PID=$!
  for _ in $(seq 1 50); do [ -s "$WORK/relay.port" ] && break; sleep 0.1; done
  RELAY_PORT=$(cat "$WORK/relay.port")
  if [ -n "${LINK_MBIT:-}" ]; then
    echo "== escala $scale: bytes enviados pelo servidor, tempo num enlace de $LINK_MBIT Mbit/s e ${LINK_DELAY_MS:-0} ms em cada sentido, tempo calculado a 2 e 10 Mbit/s"
  else
    echo "== escala $scale: bytes enviados pelo servidor, tempo no loopback, tempo calculado a 2 e 10 Mbit/s"
  fi
  printf "%-26s %14s %10s %10s %13s %13s\n" "execução" "recebido" "tempo" "CPU cliente" "2 Mbit/s" "10 Mbit/s"
  for level in $LEVELS; do
    restart_server "$level"
    APP="$WORK/app-$scale-$level"
    rm -rf "$APP"
    bench_make_db "$APP"
    "$REPCLI" config server --app-dir "$APP" --host1 127.0.0.1 --host2 127.0.0.1 --port "$RELAY_PORT" \
      --user rest --password rest >/dev/null
    timed_sync "completa, gzip $level" --full
    timed_sync "incremental, gzip $level"
  done
  rm -f "$WORK/relay.port"
done
