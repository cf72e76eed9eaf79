#!/usr/bin/env python3
"""A TCP relay on loopback that counts the bytes each way, and may shape them like a slow link.

    counting_relay.py LISTEN_PORT_FILE TARGET_PORT COUNT_FILE [RATE_MBIT DELAY_MS]

Listens on a free port of 127.0.0.1 (written to LISTEN_PORT_FILE), forwards every connection to
127.0.0.1:TARGET_PORT and, after each connection closes, rewrites COUNT_FILE with the totals:
"<bytes from the server> <bytes to the server>".

With RATE_MBIT and DELAY_MS, each direction of each connection behaves like one side of a link of
that bandwidth and one-way latency: a piece leaves DELAY_MS after it arrived, and no faster than
RATE_MBIT allows (the kernel's delay emulation is not available on every machine; this is the
same model in the relay).
"""
import collections
import socket
import sys
import threading
import time

lock = threading.Lock()
totals = [0, 0]


def write_count(count_file):
    with lock:
        with open(count_file, "w") as f:
            f.write("%d %d\n" % (totals[0], totals[1]))


def close_both(source, target):
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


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
        close_both(source, target)
        write_count(count_file)


def shaped_pump(source, target, index, count_file, rate_bytes, delay):
    """Reads as fast as the peer sends; a second thread delivers each piece after `delay`, paced."""
    pieces = collections.deque()
    ready = threading.Condition()

    def deliver():
        free_at = time.monotonic()  # when the link has sent everything before
        try:
            while True:
                with ready:
                    while not pieces:
                        ready.wait()
                    arrived, data = pieces.popleft()
                if data is None:
                    break
                leave = max(arrived + delay, free_at)
                free_at = leave + len(data) / rate_bytes
                pause = free_at - time.monotonic()
                if pause > 0:
                    time.sleep(pause)
                target.sendall(data)
                with lock:
                    totals[index] += len(data)
        except OSError:
            pass
        finally:
            close_both(source, target)
            write_count(count_file)

    sender = threading.Thread(target=deliver, daemon=True)
    sender.start()
    try:
        while True:
            data = source.recv(16384)
            with ready:
                pieces.append((time.monotonic(), data or None))
                ready.notify()
            if not data:
                break
    except OSError:
        with ready:
            pieces.append((time.monotonic(), None))
            ready.notify()


def main():
    port_file, target_port, count_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    shaped = len(sys.argv) > 5
    rate_bytes = float(sys.argv[4]) * 1e6 / 8 if shaped else 0
    delay = float(sys.argv[5]) / 1000 if shaped else 0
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
        for source, target, index in ((server, client, 0), (client, server, 1)):
            if shaped:
                args = (source, target, index, count_file, rate_bytes, delay)
                threading.Thread(target=shaped_pump, args=args, daemon=True).start()
            else:
                threading.Thread(target=pump, args=(source, target, index, count_file), daemon=True).start()


if __name__ == "__main__":
    main()
