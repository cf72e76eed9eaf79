#!/usr/bin/env bash
# The daily synchronisation: an incremental `repcli sync` right after a full one, when the server has
# no product changes, against a full `repcli sync --full` into an empty database, on the reference
# server seeded at SCALE (50: about 100 000 products). First one incremental run with --times: the
# seconds between its log lines (where the run goes). Then REPS rounds, each a full run and an
# incremental run on a copy of the file the first full run left (and, with BASE_BUILD=DIR, the same
# two with the repcli of another build, against the same server), with the medians and the ratio
# incremental / full round by round: the machine may be shared, so single times say little.
# Beside the time, the CPU seconds of the program and of the reference server in each run: both
# run on this machine's cores, so the server's work to build its answers is in the time too.
#
#   bench/sync/run_incremental_bench.sh [BUILD_DIR] [SCALE] [REPS]
#
# Everything runs on 127.0.0.1; the work folder is removed at the end (KEEP=1 keeps it).
set -euo pipefail

BUILD_DIR=${1:-${REP_BUILD_DIR:-$(dirname "$0")/../../build}}
SCALE=${2:-50}
REPS=${3:-5}
source "$(dirname "$0")/../common/sync-server.sh"
bench_init "$BUILD_DIR"
bench_start_server "$SCALE"
export REP_ONLINE=1 REP_ECHO_URLS=

APP="$WORK/app"
bench_make_app "$APP"
cp "$APP/DADOS.FRM" "$WORK/empty.frm"
BASE_REPCLI=${BASE_BUILD:+$BASE_BUILD/tools/repcli/repcli}

# The file right after a full run of `tool`, kept as "$WORK/after-full-LABEL.frm".
after_full() { # LABEL TOOL
  cp "$WORK/empty.frm" "$APP/DADOS.FRM"
  "$2" sync --app-dir "$APP" --full >"$WORK/full-$1.log" 2>&1 || { tail -5 "$WORK/full-$1.log"; exit 1; }
  cp "$APP/DADOS.FRM" "$WORK/after-full-$1.frm"
}
after_full repcli "$REPCLI"
[ -n "$BASE_REPCLI" ] && after_full base "$BASE_REPCLI"
echo "   $(sqlite3 "$WORK/after-full-repcli.frm" "SELECT COUNT(*) FROM TB_PRODUTO") produtos"

echo "== repcli sync (incremental, logo após a completa) --times: segundos desde a linha anterior"
cp "$WORK/after-full-repcli.frm" "$APP/DADOS.FRM"
"$REPCLI" sync --app-dir "$APP" --times >"$WORK/incremental.log" 2>&1
awk '!/^\[/ { next }
  { t = substr($0, 2, index($0, "]") - 2) + 0; printf "%9.3f  %s\n", t - last, substr($0, index($0, "]") + 2); last = t }' \
  "$WORK/incremental.log"

# CPU seconds the reference server has used so far (user + system).
server_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$SERVER_PID/stat"; }
timed() { # LABEL COMMAND... -> "LABEL wall_s rss_kb program_cpu_s server_cpu_s" on fd 3
  local label=$1; shift
  local before; before=$(server_cpu)
  /usr/bin/time -f "$label %e %M %U %S" -o "$WORK/one.time" "$@" >/dev/null 2>&1 || { echo "falhou: $label" >&2; exit 1; }
  awk -v before="$before" -v after="$(server_cpu)" \
    '{ printf "%s %s %s %.2f %.2f\n", $1, $2, $3, $4 + $5, after - before }' "$WORK/one.time" >&3
}
echo "== $REPS rodadas: completa numa base vazia, incremental logo após uma completa"
echo "   (carga da máquina: $(cut -d' ' -f1-3 /proc/loadavg))"
exec 3>"$WORK/rounds.txt"
for round in $(seq 1 "$REPS"); do
  for tool in "$REPCLI" $BASE_REPCLI; do
    label=repcli; [ "$tool" = "$REPCLI" ] || label=base
    cp "$WORK/empty.frm" "$APP/DADOS.FRM"
    timed "$label-completa" "$tool" sync --app-dir "$APP" --full
    cp "$WORK/after-full-$label.frm" "$APP/DADOS.FRM"
    timed "$label-incremental" "$tool" sync --app-dir "$APP"
  done
done
exec 3>&-
echo "   (carga da máquina ao fim: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$WORK/rounds.txt" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    label, wall, rss, cpu, server = line.split()
    runs.setdefault(label, []).append((float(wall), float(cpu), float(server)))
def spread(values):
    return "%.2f (%.2f-%.2f)" % (statistics.median(values), min(values), max(values))
for tool in ("repcli", "base"):
    if tool + "-completa" not in runs:
        continue
    full, incr = runs[tool + "-completa"], runs[tool + "-incremental"]
    for what, index in (("tempo", 0), ("CPU do programa", 1), ("CPU do servidor", 2)):
        f = [run[index] for run in full]
        i = [run[index] for run in incr]
        print("%-6s %-16s completa %s s; incremental %s s; incremental / completa %s" % (
            tool, what, spread(f), spread(i), spread([a / b for a, b in zip(i, f)])))
PY
