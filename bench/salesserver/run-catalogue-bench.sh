#!/usr/bin/env bash
# Full catalogue download from the reference server at scale 50 (about 100 000 products):
# the server-side answer (query + JSON) with Google Benchmark, then the same download over HTTP
# from a running salesserver, with the server's peak memory and the answer's size.
#   bash bench/salesserver/run-catalogue-bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
scale=${SALESSERVER_BENCH_SCALE:-50}
db=${SALESSERVER_BENCH_DB:-/tmp/salesserver-bench-$scale.db}
export SALESSERVER_BENCH_SCALE=$scale SALESSERVER_BENCH_DB=$db

"$build/bench/salesserver/salesserver_bench"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$build/salesserver/salesserver" --db "$db" --port "$port" --now "01/03/2026 10:00:00" > /tmp/salesserver-bench.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -s -o /dev/null -u rest:rest "http://127.0.0.1:$port/datasnap/rest/DSAdmin/GetPlatformName/" && break; sleep 0.2; done
start=$(date +%s.%N)
size=$(curl -s -u rest:rest -o /tmp/salesserver-bench-answer.json -w '%{size_download}' \
  "http://127.0.0.1:$port/datasnap/rest/TSM/AtualizaProdutoJSON/INICIAL/1/VENDEDOR/0/0/0/0/")
end=$(date +%s.%N)
peak=$(grep VmHWM /proc/$pid/status | awk '{print $2/1024 " MiB"}')
echo "HTTP full catalogue: $size bytes in $(echo "$end - $start" | bc) s; server peak RSS $peak"
