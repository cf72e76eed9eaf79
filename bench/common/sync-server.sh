# Shared set-up of the benchmarks that synchronise against the reference server; sourced by the
# scripts under bench/, never run by itself. After `source`:
#
#   bench_init BUILD_DIR          # REPCLI, SERVER, a WORK folder removed at exit (KEEP=1 keeps it)
#   bench_start_server SCALE      # salesserver seeded at SCALE on 127.0.0.1: SERVER_PID, PORT
#                                 # (SERVER_ARGS: more of its options, e.g. "--gzip-level 1")
#   bench_make_db DIR             # an empty local database with user DEMO
#   bench_make_app DIR            # the same, pointed at the server
#
# Everything runs on 127.0.0.1.

bench_init() {
  local build_dir=$1
  REPCLI="$build_dir/tools/repcli/repcli"
  SERVER="$build_dir/salesserver/salesserver"
  local tool
  for tool in "$REPCLI" "$SERVER" /usr/bin/time sqlite3 python3; do
    command -v "$tool" >/dev/null || { echo "falta: $tool" >&2; exit 1; }
  done
  WORK=$(mktemp -d)
  SERVER_PID=
  trap bench_cleanup EXIT
}

bench_cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "pasta mantida: $WORK"; else rm -rf "$WORK"; fi
}

bench_start_server() {
  local scale=$1
  PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "== salesserver --seed demo --scale $scale ${SERVER_ARGS:+$SERVER_ARGS }(porta $PORT)"
  # shellcheck disable=SC2086 # SERVER_ARGS holds several words
  "$SERVER" --db "$WORK/server.db" --port "$PORT" --bind 127.0.0.1 --seed demo --scale "$scale" \
    ${SERVER_ARGS:-} >"$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  local _
  for _ in $(seq 1 1200); do
    grep -q "ouvindo" "$WORK/server.log" 2>/dev/null && break
    kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log"; exit 1; }
    sleep 0.5
  done
  grep -q "ouvindo" "$WORK/server.log" || { echo "o servidor não respondeu" >&2; exit 1; }
}

bench_make_db() {
  local app=$1
  mkdir -p "$app"
  "$REPCLI" db create "$app/DADOS.FRM" >/dev/null 2>&1
  sqlite3 "$app/DADOS.FRM" "INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO) \
    VALUES (1, 'DEMO', '$("$REPCLI" cipher encrypt 1234)', '')"
}

bench_make_app() {
  local app=$1
  bench_make_db "$app"
  "$REPCLI" config server --app-dir "$app" --host1 127.0.0.1 --host2 127.0.0.1 --port "$PORT" \
    --user rest --password rest >/dev/null
}
