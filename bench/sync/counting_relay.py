#!/usr/bin/env python3
"""A TCP relay on loopback that counts the bytes each way.

    counting_relay.py LISTEN_PORT_FILE TARGET_PORT COUNT_FILE

Listens on a free port of 127.0.0.1 (written to LISTEN_PORT_FILE), forwards every connection to
127.0.0.1:TARGET_PORT and, after each connection closes, rewrites COUNT_FILE with the totals:
"<bytes from the server> <bytes to the server>".
"""
import socket
import sys
import threading

lock = threading.Lock()
totals = [0, 0]


def pump(source, target, index, count_file):
    try:
        while True:
            data = source.recv(1 << 16)
            if not data:
                break
            target.sendall(data)
            with lock:
                totals[index] += len(data)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        with lock:
            with open(count_file, "w") as f:
                f.write("%d %d\n" % (totals[0], totals[1]))


def main():
    port_file, target_port, count_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    with open(count_file, "w") as f:
        f.write("0 0\n")
    with open(port_file, "w") as f:
        f.write(str(listener.getsockname()[1]))
    while True:
        client, _ = listener.accept()
        server = socket.create_connection(("127.0.0.1", target_port))
        threading.Thread(target=pump, args=(server, client, 0, count_file), daemon=True).start()
        threading.Thread(target=pump, args=(client, server, 1, count_file), daemon=True).start()


if __name__ == "__main__":
    main()
