#!/usr/bin/env python3
"""Sends COUNT authenticated order bodies of SIZE_MB at once to the reference server and prints
each answer's status line; the caller reads the server's peak memory around it.

    hostile_bodies.py PORT COUNT SIZE_MB

The body is a well-formed order container of text rows, so the server reads all of it.
"""
import base64
import socket
import sys
import threading

port, count, size_mb = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
row = b'{"RowID":0,"Original":{"IDPEDIDO":1,"OBS":"' + b"x" * 900 + b'"}}'
head = (b'{"FDJSONDataSets":[{"name":"Pedido","FDBS":{"Version":15,"Manager":{"TableList":[{"class":"Table",'
        b'"Name":"Pedido","ColumnList":[{"class":"Column","Name":"IDPEDIDO","DataType":"Int32"},'
        b'{"class":"Column","Name":"OBS","DataType":"WideMemo"}],"RowList":[')
tail = b"]}]}}}]}"
rows = max(1, int((size_mb * (1 << 20) - len(head) - len(tail)) // (len(row) + 1)))
body = head + b",".join([row] * rows) + tail
auth = base64.b64encode(b"rest:rest")
request = (b"POST /datasnap/rest/TSM/%22RecebePedidoJSON%22/1/PROBE/MR/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           b"Authorization: Basic " + auth + b"\r\nContent-Type: text/plain;charset=UTF-8\r\n"
           b"Content-Length: " + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n")
answers = [None] * count


def send(i):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=120) as s:
            s.sendall(request)
            try:
                s.sendall(body)
            except OSError:
                pass  # refused before the end of the body
            data = b""
            while True:
                piece = s.recv(65536)
                if not piece:
                    break
                data += piece
            answers[i] = data.split(b"\r\n", 1)[0].decode(errors="replace")
    except OSError as e:
        answers[i] = "erro: %s" % e


threads = [threading.Thread(target=send, args=(i,)) for i in range(count)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print("%d corpos de %.1f MB: %s" % (count, len(body) / (1 << 20), ", ".join(sorted(set(answers)))))
