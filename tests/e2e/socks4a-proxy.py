#!/usr/bin/env python3
"""A small SOCKS4/4A proxy for the end-to-end tests (no packaged proxy here resolves names for
SOCKS4A clients). Usage: socks4a-proxy.py <port> <log file> [name=address ...]: the names given
resolve to those addresses here only (the client cannot resolve them itself, so it must leave the
name to the proxy). Every request is logged as
"connect <name or address>:<port> by name|by address", then the connection is relayed both ways."""
import socket
import struct
import sys
import threading


def read_until_nul(conn, limit=256):
    data = b""
    while not data.endswith(b"\0"):
        c = conn.recv(1)
        if not c or len(data) >= limit:
            raise OSError("request cut short")
        data += c
    return data[:-1]


def pipe(a, b):
    try:
        while True:
            chunk = a.recv(65536)
            if not chunk:
                break
            b.sendall(chunk)
    except OSError:
        pass
    finally:
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


ALIASES = {}


def serve(conn, log):
    try:
        head = b""
        while len(head) < 8:
            chunk = conn.recv(8 - len(head))
            if not chunk:
                return
            head += chunk
        version, command, port = struct.unpack(">BBH", head[:4])
        address = head[4:8]
        read_until_nul(conn)  # user id
        by_name = address[:3] == b"\0\0\0" and address[3] != 0
        host = read_until_nul(conn).decode("latin-1") if by_name else socket.inet_ntoa(address)
        with open(log, "a") as f:
            f.write("connect %s:%d %s\n" % (host, port, "by name" if by_name else "by address"))
        if version != 4 or command != 1:
            conn.sendall(b"\0\x5b" + b"\0" * 6)
            return
        try:
            target = socket.create_connection((ALIASES.get(host, host), port), 5)
        except OSError:
            conn.sendall(b"\0\x5b" + b"\0" * 6)
            return
        conn.sendall(b"\0\x5a" + b"\0" * 6)
        threading.Thread(target=pipe, args=(target, conn), daemon=True).start()
        pipe(conn, target)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    port, log = int(sys.argv[1]), sys.argv[2]
    for alias in sys.argv[3:]:
        name, _, address = alias.partition("=")
        ALIASES[name] = address
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, log), daemon=True).start()


if __name__ == "__main__":
    main()
