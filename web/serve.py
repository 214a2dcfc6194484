#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Serves the unpacked page on 127.0.0.1 only, for playing and testing it on this machine.

usage: serve.py [--port PORT] FOLDER   (PORT 0 takes a free one; the port is printed)
"""
import argparse
import functools
import http.server
import os
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # The browser compiles lork.wasm while it downloads only when it comes as WebAssembly.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".html": "text/html; charset=utf-8", ".txt": "text/plain; charset=utf-8",
                      ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"}

    # The pack carries each large file compressed beside it: lork.wasm.br, lork.wasm.gz.
    encodings = (("br", ".br"), ("gzip", ".gz"))

    def accepted_encodings(self):
        """The encodings the browser takes, by its Accept-Encoding (those given q=0 refused)."""
        taken = set()
        for item in self.headers.get("Accept-Encoding", "").split(","):
            name, _, parameters = item.strip().partition(";")
            quality = parameters.strip()
            if quality.startswith("q="):
                try:
                    if float(quality[2:]) <= 0:
                        continue
                except ValueError:
                    continue
            taken.add(name.strip().lower())
        return taken

    def send_head(self):
        # The compressed copy, where there is one and the browser takes it, with the type of
        # the file it stands for; every answer for such a file varies with what was asked.
        self.content_encoding = None
        self.varies = False
        path = self.translate_path(self.path)
        if os.path.isfile(path):
            taken = self.accepted_encodings()
            for encoding, suffix in self.encodings:
                if os.path.isfile(path + suffix):
                    self.varies = True
                    if encoding in taken and self.content_encoding is None:
                        self.content_encoding = encoding
        if self.content_encoding is None:
            return super().send_head()
        suffix = dict(self.encodings)[self.content_encoding]
        try:
            file = open(path + suffix, "rb")
        except OSError:
            self.content_encoding = None
            return super().send_head()
        status = os.fstat(file.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(status.st_size))
        self.send_header("Last-Modified", self.date_time_string(status.st_mtime))
        self.end_headers()
        return file

    def end_headers(self):
        if getattr(self, "content_encoding", None):
            self.send_header("Content-Encoding", self.content_encoding)
        if getattr(self, "varies", False):
            self.send_header("Vary", "Accept-Encoding")
        self.content_encoding = None
        self.varies = False
        # A rebuilt game is loaded afresh, never an old lork.wasm with a new lork.js.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def handle(self):
        # A browser that stops reading (a tab closed, a download it no longer needs) is no
        # fault of the page's.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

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
