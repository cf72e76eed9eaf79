#!/usr/bin/env python3
"""A server that answers every method call with a hostile answer; the connection test
(DSAdmin/GetPlatformName) is answered normally so that the client goes on to a real method.

    hostile_server.py PORT_FILE KIND [SIZE_MB]

KIND:
  array    {"result":[1,1,1,...]} of SIZE_MB
  string   {"result":["xxx..."]}: one string of SIZE_MB
  deep     {"result":[[[[...]]]]}: 100 000 nested arrays
  drip     {"result":[ then one byte a second, for ever
  rowtext  a container whose only row holds one text field of SIZE_MB
  rowwide  a container whose only row has a million members beyond its one column
  gzbomb   the "array" answer of SIZE_MB sent gzip-compressed (level 9): about a thousandth of
           its size on the wire, so 10 MB become 10 GB once decoded

The port chosen is written to PORT_FILE once the server listens.
"""
import socket
import socketserver
import sys
import time
import zlib

CHUNK = 1 << 20


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        data = b""
        while b"\r\n\r\n" not in data:
            piece = conn.recv(65536)
            if not piece:
                return
            data += piece
        head, _, rest = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(rest) < length:
            piece = conn.recv(65536)
            if not piece:
                return
            rest += piece
        target = head.split(b" ")[1] if b" " in head else b""
        bomb = self.server.kind == "gzbomb" and b"GetPlatformName" not in target
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" +
                     (b"Content-Encoding: gzip\r\n" if bomb else b"") + b"\r\n")
        try:
            if b"GetPlatformName" in target:
                conn.sendall(b'{"result":["Linux"]}')
            elif bomb:
                self.bomb(conn)
            else:
                self.hostile(conn)
        except OSError:
            pass  # the client gave up: that is the point

    def bomb(self, conn):
        gzip = zlib.compressobj(9, zlib.DEFLATED, 16 + 15)
        conn.sendall(gzip.compress(b'{"result":[1'))
        block = b",1" * (CHUNK // 2)
        for _ in range((self.server.size_mb << 20) // CHUNK):
            piece = gzip.compress(block)
            if piece:
                conn.sendall(piece)
        conn.sendall(gzip.compress(b"]}") + gzip.flush())

    def hostile(self, conn):
        size = self.server.size_mb << 20
        kind = self.server.kind
        if kind == "array":
            conn.sendall(b'{"result":[1')
            block = b",1" * (CHUNK // 2)
            for _ in range(size // CHUNK):
                conn.sendall(block)
            conn.sendall(b"]}")
        elif kind in ("string", "rowtext"):
            if kind == "string":
                conn.sendall(b'{"result":["')
            else:
                conn.sendall(b'{"result":[{"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,'
                             b'"Manager":{"TableList":[{"class":"Table","Name":"T","ColumnList":'
                             b'[{"class":"Column","Name":"A","DataType":"WideMemo"}],'
                             b'"RowList":[{"RowID":0,"Original":{"A":"')
            block = b"x" * CHUNK
            for _ in range(size // CHUNK):
                conn.sendall(block)
            conn.sendall(b'"]}' if kind == "string" else b'"}}]}]}}}]}]}')
        elif kind == "rowwide":
            conn.sendall(b'{"result":[{"FDJSONDataSets":[{"name":"T","FDBS":{"Version":15,'
                         b'"Manager":{"TableList":[{"class":"Table","Name":"T","ColumnList":'
                         b'[{"class":"Column","Name":"A","DataType":"Int32"}],'
                         b'"RowList":[{"RowID":0,"Original":{"A":1')
            members = b"".join(b',"M%d":1' % i for i in range(1000))
            for _ in range(1000):
                conn.sendall(members)
            conn.sendall(b"}}]}]}}}]}]}")
        elif kind == "deep":
            depth = 100000
            conn.sendall(b'{"result":[' + b"[" * depth + b"]" * depth + b"]}")
        elif kind == "drip":
            conn.sendall(b'{"result":[')
            while True:
                time.sleep(1)
                conn.sendall(b" ")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    port_file, kind = sys.argv[1], sys.argv[2]
    server = Server(("127.0.0.1", 0), Handler)
    server.kind = kind
    server.size_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    with open(port_file, "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
