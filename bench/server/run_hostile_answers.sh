#!/usr/bin/env bash
# Hostile answers against the client: `repcli server check`, `repcli sync` and `repcli order send`
# each talk to a server (hostile_server.py) that answers every method with one of the answers
# below, and the script prints, for each, the exit status, the wall time, the peak resident memory
# and the last line the command printed. Then the reference server's peak memory under 8
# authenticated bodies sent at once (hostile_bodies.py; SERVER_BODIES=0 leaves it out).
#
#   bench/server/run_hostile_answers.sh [BUILD_DIR] [KINDS]
#
#   KINDS       default "array string deep rowtext rowwide gzbomb drip" (see hostile_server.py)
#   SIZE_MB     size of the large answers (default 200)
#   CAP_SECONDS a command still running after this is stopped and shown as such (default 420;
#               the drip needs more than the client's 5-minute speed floor)
#   MEM_CAP_MB  address-space cap of each command, so that a runaway client cannot take the
#               machine (default 4096; hitting it shows as a failed allocation)
#   REPCLI      another repcli to probe (a build from before a change), with BUILD_DIR's server
#
# The local database comes from a full synchronisation with the reference server (scale 1) and
# holds one open order; everything runs on 127.0.0.1.
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
KINDS=${2:-array string deep rowtext rowwide gzbomb drip}
SIZE_MB=${SIZE_MB:-200}
CAP_SECONDS=${CAP_SECONDS:-420}
MEM_CAP_MB=${MEM_CAP_MB:-4096}
HERE=$(cd "$(dirname "$0")" && pwd)
PROBED=${REPCLI:-}
source "$HERE/../common/sync-server.sh"
bench_init "$BUILD_DIR"
PROBED=${PROBED:-$REPCLI}
HOSTILE_PID=

stop_hostile() {
  [ -n "$HOSTILE_PID" ] && kill "$HOSTILE_PID" 2>/dev/null && wait "$HOSTILE_PID" 2>/dev/null || true
  HOSTILE_PID=
}
trap 'stop_hostile; bench_cleanup' EXIT

bench_start_server 1
BASE="$WORK/base"
bench_make_app "$BASE"
REP_ONLINE=1 REP_ECHO_URLS= "$REPCLI" sync --app-dir "$BASE" --full >"$WORK/base-sync.log" 2>&1 ||
  { tail -5 "$WORK/base-sync.log"; exit 1; }
CUSTOMER=$(sqlite3 "$BASE/DADOS.FRM" "SELECT CODIGO FROM TB_CLIENTE ORDER BY CODIGO LIMIT 1")
ORDER=$("$REPCLI" order new --app-dir "$BASE" --customer "$CUSTOMER" 2>"$WORK/order.log")
# The first product the order takes (released, priced for the customer).
for PRODUCT in $(sqlite3 "$BASE/DADOS.FRM" "SELECT CODIGO FROM TB_PRODUTO WHERE LIBERADO <> 'N' LIMIT 50"); do
  "$REPCLI" order add "$ORDER" "$PRODUCT" 1 --app-dir "$BASE" >>"$WORK/order.log" 2>&1 && break
done
[ "$(sqlite3 "$BASE/DADOS.FRM" "SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = $ORDER")" -gt 0 ] ||
  { cat "$WORK/order.log"; exit 1; }
kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
SERVER_PID=

# run LABEL DIR COMMAND...: one probed command in its own copy of the program's folder.
run() {
  local label=$1 dir=$2
  shift 2
  rm -rf "$dir" && cp -r "$BASE" "$dir"
  "$REPCLI" config server --app-dir "$dir" --host1 127.0.0.1 --host2 127.0.0.1 --port "$HPORT" \
    --user rest --password rest >/dev/null
  local status=0
  (
    ulimit -v $((MEM_CAP_MB * 1024))
    REP_ONLINE=1 REP_ECHO_URLS= exec /usr/bin/time -f "%e %M" -o "$dir.time" \
      timeout -k 5 "$CAP_SECONDS" "$PROBED" "$@" --app-dir "$dir"
  ) >"$dir.out" 2>&1 || status=$?
  local wall rss
  read -r wall rss < <(grep -E '^[0-9.]+ [0-9]+$' "$dir.time" || echo "? 0")
  local last
  # The command's own message of the failure when it printed one, otherwise its last line.
  local lines
  lines=$(grep -v "Command terminated\|^[0-9.]* [0-9]*$" "$dir.out" | grep -v '^\s*$' || true)
  last=$(echo "$lines" | grep -E "Resposta inválida|Tempo de espera" | tail -1 || true)
  [ -n "$last" ] || last=$(echo "$lines" | tail -1)
  last=${last:0:110}
  [ "$status" = 124 ] && last="(parado após ${CAP_SECONDS} s) $last"
  grep -q "terminated by signal" "$dir.time" && last="($(grep -o "signal [0-9]*" "$dir.time")) $last"
  printf "%-8s %-13s saída %3s %8s s %7.1f MB  %s\n" "$KIND" "$label" "$status" "$wall" \
    "$(awk -v kb="${rss:-0}" 'BEGIN { print kb / 1024 }')" "$last"
}

echo "== respostas hostis (${SIZE_MB} MB; limite ${CAP_SECONDS} s e ${MEM_CAP_MB} MB por comando)"
printf "%-8s %-13s %9s %10s %10s  %s\n" tipo comando "" tempo pico "última linha"
for KIND in $KINDS; do
  rm -f "$WORK/port"
  python3 "$HERE/hostile_server.py" "$WORK/port" "$KIND" "$SIZE_MB" &
  HOSTILE_PID=$!
  for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
  HPORT=$(cat "$WORK/port")
  if [ "$KIND" = drip ]; then
    # Three at once: each waits for the speed floor.
    run "server check" "$WORK/check" server check --login DEMO --password 1234 >"$WORK/r1" &
    p1=$!
    run "sync" "$WORK/sync" sync >"$WORK/r2" &
    p2=$!
    run "order send" "$WORK/send" order send "$ORDER" >"$WORK/r3" &
    p3=$!
    wait "$p1" "$p2" "$p3" || true
    cat "$WORK/r1" "$WORK/r2" "$WORK/r3"
  else
    run "server check" "$WORK/check" server check --login DEMO --password 1234
    run "sync" "$WORK/sync" sync
    run "order send" "$WORK/send" order send "$ORDER"
  fi
  stop_hostile
done

# The reference server under authenticated bodies: 8 at once, just under its body limit and, with
# the limit raised to 32 MiB (the former one), of 31 MB; its peak memory after each round.
if [ "${SERVER_BODIES:-1}" = 1 ]; then
  echo "== salesserver: 8 corpos autenticados ao mesmo tempo (pico de memória residente do servidor)"
  for round in "7.9 default" "31 33554432"; do
    set -- $round
    PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    extra=()
    [ "$2" != default ] && extra=(--max-body "$2")
    rm -f "$WORK/bodies.db"
    "$SERVER" --db "$WORK/bodies.db" --port "$PORT" --bind 127.0.0.1 --seed demo --scale 1 "${extra[@]}" \
      >"$WORK/bodies.log" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 1 600); do grep -q "ouvindo" "$WORK/bodies.log" 2>/dev/null && break; sleep 0.2; done
    before=$(awk '/VmHWM/ {print $2}' /proc/$SERVER_PID/status)
    line=$(python3 "$HERE/hostile_bodies.py" "$PORT" 8 "$1")
    after=$(awk '/VmHWM/ {print $2}' /proc/$SERVER_PID/status)
    printf "limite %-9s %s; pico %6.1f MB (antes %5.1f MB)\n" "$2" "$line" \
      "$(awk -v kb="$after" 'BEGIN { print kb / 1024 }')" "$(awk -v kb="$before" 'BEGIN { print kb / 1024 }')"
    kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=
  done
fi
