#!/usr/bin/env bash
# Runs the program on demo data. Grows with the program: for now it builds what exists and
# shows the support command line at work, saying plainly what is not there yet.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" >/dev/null
repcli="$build/tools/repcli/repcli"
echo "== versão do programa: $("$repcli" version)"
enc=$("$repcli" cipher encrypt 12345)
echo "== cifra: 12345 -> $enc -> $("$repcli" cipher decrypt "$enc")"
echo "== o servidor de referência e as janelas do programa ainda não fazem parte desta versão."
