#!/usr/bin/env bash
# Refreshes the seeds of fuzz/corpus/container_reader (the dataset containers) and
# fuzz/corpus/answer_stream (the whole answers, after a byte that sets the piece size) from real
# answers of the reference server (demo data, scale 1; at most 20 rows of each dataset, to keep the
# seeds small).
#
#   bash fuzz/seed-corpus.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
QT_QPA_PLATFORM=offscreen "$build/salesserver/salesserver" --db "$work/s.db" --port "$port" --seed demo --scale 1 \
  >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 120); do grep -q ouvindo "$work/log" && break; sleep 0.5; done
mkdir -p "$here/corpus/answer_stream"
python3 - "$port" "$here/corpus" <<'PY'
import base64, json, sys, urllib.request
port, corpus = sys.argv[1], sys.argv[2]
calls = ['AtualizaEmpresaJSON/1/V/', 'LiberaUsuarioJSON/DEMO/1234/VENDEDOR/', 'AtualizaPrazoJSON/1/',
         'AtualizaTransportadoraJSON/1/V/', 'AtualizaDescontoAvJSON/1/', 'AtualizaCodigoFatJSON/1/',
         'AtualizaAvisosJSON/1/', 'AtualizaEstadoJSON/1/V/', 'AtualizaMarcasJSON/1/V/', 'AtualizaClienteJSON/1/V/',
         'AtualizaDocumentosJSON/1/V/', 'AtualizaFornecedorJSON/1/', 'AtualizaProdutoJSON//1/',
         'AtualizaVendasJSON/1/V/', 'AtualizaHistoricoPedidosJSON/1/V/', 'AtualizaPrecosNegociadosJSON/1/V/',
         'ConsultaPedidosJSON/1/V/', 'AtualizaOfertasJSON/1/V/']
auth = 'Basic ' + base64.b64encode(b'rest:rest').decode()
for call in calls:
    request = urllib.request.Request('http://127.0.0.1:%s/datasnap/rest/TSM/%s' % (port, call),
                                     headers={'Authorization': auth})
    result = json.loads(urllib.request.urlopen(request, timeout=60).read())['result']
    container = next(r for r in result if isinstance(r, dict) and 'FDJSONDataSets' in r)
    for dataset in container['FDJSONDataSets']:
        for table in dataset['FDBS']['Manager']['TableList']:
            table['RowList'] = table['RowList'][:20]
    name = call.split('/')[0]
    with open('%s/container_reader/%s.json' % (corpus, name), 'wb') as f:
        f.write(json.dumps(container, ensure_ascii=True, separators=(',', ':')).encode())
    with open('%s/answer_stream/%s.json' % (corpus, name), 'wb') as f:
        f.write(bytes([len(name) % 64]) + json.dumps({'result': result}, ensure_ascii=True, separators=(',', ':')).encode())
PY
echo "sementes gravadas em $here/corpus/container_reader e $here/corpus/answer_stream"
