#!/usr/bin/env python3
"""The notice server of the end-to-end tests: python's http.server over a folder, on 127.0.0.1.

Usage: notice-server.py <port> <folder> <log> [delay seconds]
Each request is logged as one line; with a delay, every answer waits that long first (a download
that is still running when the client goes).
"""
import functools
import http.server
import sys
import time

port, folder, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
delay = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write("GET %s\n" % self.path)
        if delay:
            time.sleep(delay)
        super().do_GET()

    def log_message(self, format, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
server.serve_forever()
