#!/usr/bin/env bash
# Runs the program on demo data: starts the reference server with the demo seed on a free
# loopback port, prepares a program folder in demo/app (a version-1 DADOS.FRM and Servidor.ini
# pointing at that server) and starts the program there. Log in as DEMO, password 1234.
# The server stops when the program ends. DEMO_SECONDS=N closes the program after N seconds
# (for runs without a person, for example under xvfb-run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
demo="${DEMO_DIR:-$root/demo}"

bash "$root/scripts/install-deps.sh"
echo "== compilando o programa, o servidor de referência e o repcli em $build"
bash "$root/scripts/build.sh" --target representante salesserver repcli >/dev/null
repcli="$build/tools/repcli/repcli"
salesserver="$build/salesserver/salesserver"
program="$build/src/app/representante"

# A loopback port nobody answers on.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

echo "== pasta da demonstração: $demo (apagada e criada de novo)"
rm -rf "$demo/server" "$demo/app"
mkdir -p "$demo/server" "$demo/app"

server_pid=""
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  echo "== servidor de referência parado"
}
trap stop_server EXIT

# Starts the server on a port and waits until it answers; fails when it ends first (for example
# when the port cannot be taken).
start_server() {
  "$salesserver" --db "$demo/server/salesserver.db" --files "$demo/server/files" --port "$1" \
    --bind 127.0.0.1 --seed demo --scale 1 --answer-as ATENDIMENTO >"$demo/server/salesserver.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 300); do
    port_in_use "$1" && return 0
    kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid" 2>/dev/null || true; server_pid=""; return 1; }
    sleep 0.1
  done
  return 1
}

port=53160
for _ in $(seq 1 20); do
  if ! port_in_use "$port"; then
    rm -f "$demo/server/salesserver.db"
    start_server "$port" && break
  fi
  port=$((port + 1))
done
if [ -z "$server_pid" ]; then
  echo "o servidor de referência não iniciou:"
  cat "$demo/server/salesserver.log"
  exit 1
fi
echo "== servidor de referência em 127.0.0.1:$port com os dados de demonstração (log em $demo/server/salesserver.log)"

echo "== base de dados na versão 1: $demo/app/DADOS.FRM (o programa a atualiza ao iniciar)"
"$repcli" db create "$demo/app/DADOS.FRM" --version 1 >/dev/null
echo "== Servidor.ini aponta para 127.0.0.1:$port"
"$repcli" config server --app-dir "$demo/app" --host1 127.0.0.1 --host2 localhost --port "$port" \
  --user rest --password rest >/dev/null

echo "== consulta de CEP pelo servidor de referência (Representante.Ini)"
printf '[ConsultaCEP]\r\nEndereco=http://127.0.0.1:%s/ws/AtendeCliente\r\n' "$port" >>"$demo/app/Representante.Ini"

echo "== iniciando o programa: usuário DEMO, senha 1234"
echo "   (o primeiro acesso é verificado no servidor e faz a atualização completa da base de dados)"
status=0
if [ -n "${DEMO_SECONDS:-}" ]; then
  timeout "$DEMO_SECONDS" "$program" --app-dir "$demo/app" || status=$?
  [ "$status" -eq 124 ] && { echo "== programa fechado após $DEMO_SECONDS s"; status=0; }
else
  "$program" --app-dir "$demo/app" || status=$?
fi
echo "== log do programa: $demo/app/Representante.log"
exit "$status"
