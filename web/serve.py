#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the unpacked page on 127.0.0.1 only, for playing and testing it on this machine.

usage: serve.py [--port PORT] FOLDER   (PORT 0 takes a free one; the port is printed)
"""
import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles lork.wasm while it downloads only when it comes as WebAssembly.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8"}

    def end_headers(self):
        # A rebuilt game is loaded afresh, never an old lork.wasm with a new lork.js.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.quiet:
            return
        super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8024)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("folder")
    arguments = parser.parse_args()
    handler = functools.partial(PageHandler, directory=arguments.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", arguments.port), handler)
    server.quiet = arguments.quiet
    print(f"serving {arguments.folder} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
