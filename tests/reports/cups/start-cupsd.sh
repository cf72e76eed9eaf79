#!/usr/bin/env bash
# Starts a private print system for the printing check: its own cupsd with its configuration,
# spool and log folders under DIR, listening on a free loopback port, and two queues that write
# each job to a file in DIR/out:
#   Generico - the generic PostScript driver, A4 (hardware margins of an office laser)
#   Carta    - the PDF printer's driver set to Letter paper, keeping each job as a PDF (the
#              print system's own PDF filter does the page ranges and copies)
# Prints "CUPS_SERVER=127.0.0.1:PORT" and the cupsd pid on success; exits 77 with one line saying
# why when cupsd cannot start here.
set -uo pipefail
dir=${1:?usage: start-cupsd.sh DIR}
skip() { echo "SKIP: $*"; exit 77; }

command -v cupsd >/dev/null || skip "cupsd is not installed (scripts/install-deps.sh installs cups)"
command -v lpadmin >/dev/null || skip "lpadmin is not installed (cups-client)"
generic=drv:///sample.drv/generic.ppd
letter_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$letter_ppd" ] || skip "$letter_ppd is missing (printer-driver-cups-pdf)"

mkdir -p "$dir"/{spool,cache,state,log,tmp,out,ppd}
chmod 0755 "$dir"
chmod 0777 "$dir/out" "$dir/tmp"
# A loopback port nothing answers on.
port=
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 30000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || skip "no free loopback port"

cat > "$dir/cupsd.conf" <<CONF
LogLevel warn
Listen 127.0.0.1:$port
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
CONF

cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
pid=$!
echo "$pid" > "$dir/cupsd.pid.launcher"
export CUPS_SERVER=127.0.0.1:$port
for _ in $(seq 1 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$pid" 2>/dev/null || skip "cupsd did not start: $(tail -n 3 "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tr '\n' ' ')"
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || { kill "$pid"; skip "cupsd did not answer on port $port"; }

lpadmin -p Generico -E -v "file://$dir/out/Generico.prn" -m "$generic" -o PageSize=A4 -o media=A4 >&2 ||
  { kill "$pid"; skip "lpadmin could not add the generic queue"; }
# The PDF printer's description, Letter by default, handing the job on as a PDF.
sed -e 's/^\*DefaultPageSize: .*/*DefaultPageSize: Letter/' -e 's/^\*DefaultPageRegion: .*/*DefaultPageRegion: Letter/' \
  -e 's/^\*DefaultImageableArea: .*/*DefaultImageableArea: Letter/' -e 's/^\*DefaultPaperDimension: .*/*DefaultPaperDimension: Letter/' \
  -e '/^\*PCFileName/a *cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"' "$letter_ppd" >"$dir/carta.ppd"
lpadmin -p Carta -E -v "file://$dir/out/Carta.prn" -P "$dir/carta.ppd" >&2 ||
  { kill "$pid"; skip "lpadmin could not add the Letter queue"; }
lpadmin -d Generico >&2
echo "CUPS_SERVER=$CUPS_SERVER"
echo "CUPSD_PID=$pid"
