#!/usr/bin/env bash
# Prints an order on a real print system started here (see start-cupsd.sh) with
# "repcli order print", reads each job back and checks what came out: the whole page inside what
# the printer can print, the right paper, the pages asked for, the totals; then a refused job, a
# missing printer, no printer at all and a stopped print system. Finally the preview window on the
# same queues (reports_tests, CupsPreview.*). Exit 77 (skipped) when cupsd cannot start here.
set -uo pipefail
build=${1:?usage: cups-print-check.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
repcli="$build/tools/repcli/repcli"
tests="$build/tests/reports/reports_tests"
work=$(mktemp -d /tmp/rep-cups-XXXXXX)
chmod 0755 "$work" # the print system's filters run as another user and read the spool in here
cupsd_pid=
cleanup() {
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

started=$(bash "$here/start-cupsd.sh" "$work/cups" 2>"$work/start.err")
rc=$?
if [ $rc -ne 0 ]; then
  echo "${started:-SKIP: cupsd did not start}"
  exit 77
fi
eval "$(echo "$started" | sed -n 's/^\(CUPS_SERVER\|CUPSD_PID\)=/export \1=/p')"
cupsd_pid=$CUPSD_PID
out="$work/cups/out"
echo "print system: $CUPS_SERVER (cupsd $cupsd_pid)"

# The program's folder: one order of 60 lines, four landscape pages.
app="$work/app"
mkdir -p "$app"
"$repcli" db create "$app/DADOS.FRM" >/dev/null || { echo "FAIL - repcli db create"; exit 1; }
{
  echo "BEGIN;"
  echo "INSERT INTO TB_EMPRESA (RAZAO, FONE, EMAIL, SITE, ENDERECO, BAIRRO, CIDADE, ESTADO, CEP, LAYOUTPEDIDOS)
        VALUES ('Norvex Automotiva', '(41) 3333-0000', 'vendas@norvex.test', 'norvex.test',
                'Rua das Indústrias 100', 'Centro', 'Curitiba', 'PR', '80000-000', 1);"
  echo "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CIDADE, ESTADO) VALUES ('000101', 'AUTO PEÇAS SÃO JOÃO LTDA', 'LONDRINA', 'PR');"
  echo "INSERT INTO TB_PEDIDO (IDPEDIDO, DATAPEDIDO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE) VALUES (1, '13/12/2026', 115941.60, 'Aberto', '000101');"
  for i in $(seq 1 60); do
    printf "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA) VALUES ('P%03d', 'AMORTECEDOR DIANTEIRO REFORÇADO');\n" "$i"
    printf "INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO, QUANTIDADENF) VALUES (1, 'P%03d', 12, 161.03, 12);\n" "$i"
  done
  echo "COMMIT;"
} | sqlite3 "$app/DADOS.FRM" || { echo "FAIL - order fixture"; exit 1; }

# Waits until the print system has finished every job, then turns the queue's last output into a
# PDF (the queues write PostScript) and prints its path.
job_pdf() { # job_pdf QUEUE
  local waited=0
  until [ -z "$(lpstat -W not-completed -o 2>/dev/null)" ] && [ -s "$out/$1.prn" ]; do
    # The generic driver runs the job through ghostscript: give a loaded machine time.
    [ $waited -ge 1800 ] && { echo "    job on $1 not finished after 180 s" >&2; break; }
    if lpstat -p "$1" 2>/dev/null | grep -q "Filter failed"; then
      echo "    job on $1 stopped: filter failed (see $work/cups/log/error_log)" >&2
      break
    fi
    sleep 0.1; waited=$((waited + 1))
  done
  local pdf="$work/$1-$(date +%s%N).pdf"
  if head -c 4 "$out/$1.prn" | grep -q '%PDF'; then cp "$out/$1.prn" "$pdf"; else ps2pdf "$out/$1.prn" "$pdf" 2>/dev/null; fi
  rm -f "$out/$1.prn"
  echo "$pdf"
}
pages_of() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p'; }
size_of() { pdfinfo "$1" 2>/dev/null | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p' | head -n 1; }
# Everything dark on every page lies at least MARGIN points inside the page's edges.
ink_inside() { # ink_inside PDF MARGIN
  local pdf=$1 margin=$2 dir="$work/ink-$RANDOM"
  mkdir -p "$dir"
  pdftoppm -r 36 -gray -png "$pdf" "$dir/p" || return 1
  local page
  for page in "$dir"/p-*.png; do
    # 36 dpi: one pixel is two points; one pixel of tolerance for anti-aliasing.
    local box
    box=$(convert "$page" -threshold 80% -negate -format '%@ %w %h' info: 2>/dev/null) || return 1
    # %@: WxH+X+Y of the dark area
    read -r geom w h <<<"$box"
    local bw=${geom%%x*} rest=${geom#*x}
    local bh=${rest%%+*} rest2=${rest#*+}
    local bx=${rest2%%+*} by=${rest2#*+}
    local m=$(( margin / 2 - 1 ))
    if [ "$bx" -lt "$m" ] || [ "$by" -lt "$m" ] || [ $((bx + bw)) -gt $((w - m)) ] || [ $((by + bh)) -gt $((h - m)) ]; then
      echo "    ink $geom on a ${w}x${h} page ($(basename "$page")) reaches into the ${margin} pt margin"
      return 1
    fi
  done
}
contains() { grep -qF -- "$2" <<<"$1" || { echo "    no '$2'"; return 1; }; }
matches() { grep -qE -- "$2" <<<"$1" || { echo "    nothing matches '$2'"; return 1; }; }
equals() { [ "$1" = "$2" ] || { echo "    got '$1', expected '$2'"; return 1; }; }

# 1. The default printer: generic PostScript driver, A4 with 4.2 mm hardware margins.
run=$("$repcli" order print 1 --app-dir "$app" 2>&1); rc=$?
echo "$run" | sed 's/^/    /'
check "default printer: printed (exit 0)" equals "$rc" 0
check "default printer: named Generico" contains "$run" "impressora: Generico"
check "default printer: A4 with its margins, page reduced" contains "$run" "papel: A4 (210,0 x 297,0 mm), margens de 4,2 mm, página reduzida a 96 %"
check "default printer: pages 1 to 4" contains "$run" "páginas: 1, 2, 3, 4 (de 4)"
pdf=$(job_pdf Generico)
check "generic job: 4 pages" equals "$(pages_of "$pdf")" 4
check "generic job: A4 paper" equals "$(size_of "$pdf" | awk '{ a = $1 < $2 ? $1 : $2; b = $1 < $2 ? $2 : $1; printf "%.0f %.0f", a, b }')" "595 842"
check "generic job: nothing in the 4.2 mm band" ink_inside "$pdf" 12

# 2. The Letter queue: the landscape order on Letter paper, nothing cut.
run=$("$repcli" order print 1 --printer Carta --app-dir "$app" 2>&1); rc=$?
echo "$run" | sed 's/^/    /'
check "Letter: printed" equals "$rc" 0
check "Letter: paper and reduction" contains "$run" "papel: US Letter (215,9 x 279,4 mm), sem margens, página reduzida a 94 %"
pdf=$(job_pdf Carta)
text=$(pdftotext "$pdf" - 2>/dev/null)
check "Letter job: 4 pages" equals "$(pages_of "$pdf")" 4
check "Letter job: Letter paper" equals "$(size_of "$pdf" | awk '{ a = $1 < $2 ? $1 : $2; b = $1 < $2 ? $2 : $1; printf "%.0f %.0f", a, b }')" "612 792"
check "Letter job: totals on the page" contains "$text" "Valor Total"
check "Letter job: total value on the page" contains "$text" "115.941,60"
check "Letter job: accents kept" contains "$text" "AUTO PEÇAS SÃO JOÃO LTDA"
codes() { grep -oE '\bP[0-9]{3}\b' <<<"$1" | sort | tr '\n' ' '; }
check "Letter job: every line of the order" equals "$(codes "$text")" "$(seq -f 'P%03g' 1 60 | tr '\n' ' ')"
check "Letter job: inside the page" ink_inside "$pdf" 2

# 3. Pages 2 to 3 of the four, two copies.
run=$("$repcli" order print 1 --printer Carta --pages 2-3 --app-dir "$app" 2>&1); rc=$?
check "range: printed" equals "$rc" 0
check "range: pages 2 and 3 sent" contains "$run" "páginas: 2, 3 (de 4)"
pdf=$(job_pdf Carta)
text=$(pdftotext "$pdf" - 2>/dev/null)
check "range job: 2 pages" equals "$(pages_of "$pdf")" 2
# The lines of pages 2 and 3 of the program's own PDF of the order, and only those.
"$repcli" order pdf 1 --out "$work/own.pdf" --app-dir "$app" >/dev/null 2>&1
check "range job: the lines of pages 2 and 3" equals "$(codes "$text")" "$(codes "$(pdftotext -f 2 -l 3 "$work/own.pdf" - 2>/dev/null)")"

# 4. The preview window on the same queues, and its print dialog in Portuguese printing pages 2 to 3.
if [ -x "$tests" ]; then
  REP_TEST_CUPS_SERVER=$CUPS_SERVER REP_TEST_CUPS_OUT=$out "$tests" --gtest_filter='CupsPreview.*:-CupsPreview.Without*' >"$work/gtest.log" 2>&1
  rc=$?
  sed -n '/^\[ *\(OK\|FAILED\|SKIPPED\) /p;/Failure/,+4p' "$work/gtest.log" | sed 's/^/    /'
  check "preview window on the print system's queues" equals "$rc" 0
else
  echo "FAIL - $tests is missing"; failures=$((failures + 1))
fi

# 5. A queue that refuses jobs: the print system's reason, exit 1.
cupsreject -r "papel atolado" Carta
run=$("$repcli" order print 1 --printer Carta --app-dir "$app" 2>&1); rc=$?
echo "$run" | sed 's/^/    /'
check "refused job: exit 1" equals "$rc" 1
check "refused job: said so" contains "$run" "A impressão em Carta não foi concluída."
check "refused job: with the print system's reason" contains "$run" "Motivo informado pelo sistema de impressão:"
cupsaccept Carta

# 6. A printer that is not there, then no printer at all.
run=$("$repcli" order print 1 --printer Nenhuma --app-dir "$app" 2>&1); rc=$?
check "missing printer: exit 1" equals "$rc" 1
check "missing printer: named with those installed" contains "$run" 'A impressora "Nenhuma" não está instalada neste computador. Impressoras instaladas: Carta, Generico.'
lpadmin -x Carta; lpadmin -x Generico
run=$("$repcli" order print 1 --app-dir "$app" 2>&1); rc=$?
echo "$run" | sed 's/^/    /'
check "no printer: exit 1" equals "$rc" 1
check "no printer: said so" contains "$run" "Não há impressora instalada neste computador."
if [ -x "$tests" ]; then
  REP_TEST_CUPS_EMPTY=1 REP_TEST_CUPS_SERVER=$CUPS_SERVER REP_TEST_CUPS_OUT=$out "$tests" \
    --gtest_filter='CupsPreview.WithoutPrintersOffersThePdf' >"$work/gtest-empty.log" 2>&1
  rc=$?
  sed -n '/^\[ *\(OK\|FAILED\|SKIPPED\) /p;/Failure/,+4p' "$work/gtest-empty.log" | sed 's/^/    /'
  check "preview window without printers" equals "$rc" 0
fi

# 7. The print system stopped.
kill "$cupsd_pid"; wait "$cupsd_pid" 2>/dev/null; cupsd_pid=
run=$("$repcli" order print 1 --app-dir "$app" 2>&1); rc=$?
echo "$run" | sed 's/^/    /'
check "stopped print system: exit 1" equals "$rc" 1
check "stopped print system: said so" contains "$run" "O sistema de impressão não está funcionando"

[ $failures -eq 0 ] && echo "cups print check: all passed" || echo "cups print check: $failures failed"
[ $failures -eq 0 ]
