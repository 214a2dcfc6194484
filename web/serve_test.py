#!/usr/bin/env python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""web/serve.py sends a file's compressed copy to a browser that takes its encoding, and the
file itself to one that does not, each with the file's own type and bytes that unpack to it."""
import functools
import gzip
import http.client
import http.server
import os
import sys
import tempfile
import threading
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve  # noqa: E402

WASM = bytes(range(256)) * 64
PLAIN = "Лорк: a file with no copies beside it\n".encode()


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        with open(os.path.join(root, "lork.wasm"), "wb") as file:
            file.write(WASM)
        # The copies differ from each other, so that the answer shows which one was sent;
        # the brotli copy stands in as raw deflate, which this test can unpack itself.
        with open(os.path.join(root, "lork.wasm.gz"), "wb") as file:
            file.write(gzip.compress(WASM))
        with open(os.path.join(root, "lork.wasm.br"), "wb") as file:
            file.write(b"br:" + zlib.compress(WASM))
        with open(os.path.join(root, "SOURCES.txt"), "wb") as file:
            file.write(PLAIN)
        handler = functools.partial(serve.PageHandler, directory=root)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        cls.server.quiet = True
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.folder.cleanup()

    def fetch(self, method, path, accept):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1])
        headers = {} if accept is None else {"Accept-Encoding": accept}
        connection.request(method, path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_encoding_follows_what_the_browser_takes(self):
        # (path, Accept-Encoding, encoding sent, type, varies)
        cases = [
            ("/lork.wasm", "gzip, deflate, br, zstd", "br", "application/wasm", True),
            ("/lork.wasm", "br", "br", "application/wasm", True),
            ("/lork.wasm", "gzip", "gzip", "application/wasm", True),
            ("/lork.wasm", "br;q=0, gzip;q=0.5", "gzip", "application/wasm", True),
            ("/lork.wasm", "BR", "br", "application/wasm", True),
            ("/lork.wasm", "deflate, zstd", None, "application/wasm", True),
            ("/lork.wasm", "", None, "application/wasm", True),
            ("/lork.wasm", None, None, "application/wasm", True),
            ("/SOURCES.txt", "gzip, br", None, "text/plain; charset=utf-8", False),
        ]
        for path, accept, encoding, kind, varies in cases:
            for method in ("GET", "HEAD"):
                with self.subTest(path=path, accept=accept, method=method):
                    response, body = self.fetch(method, path, accept)
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.getheader("Content-Encoding"), encoding)
                    self.assertEqual(response.getheader("Content-Type"), kind)
                    self.assertEqual(response.getheader("Vary") == "Accept-Encoding", varies)
                    length = int(response.getheader("Content-Length"))
                    if method == "HEAD":
                        self.assertEqual(body, b"")
                        continue
                    self.assertEqual(len(body), length)
                    if encoding == "br":
                        self.assertEqual(zlib.decompress(body[3:]), WASM)
                    elif encoding == "gzip":
                        self.assertEqual(gzip.decompress(body), WASM)
                    else:
                        self.assertEqual(body, WASM if path == "/lork.wasm" else PLAIN)

    def test_a_copy_is_never_asked_for_by_itself_as_another_file(self):
        # The copy's own name gives the copy, as any file: no second encoding on top of it.
        response, body = self.fetch("GET", "/lork.wasm.gz", "gzip, br")
        self.assertEqual(response.status, 200)
        self.assertIsNone(response.getheader("Content-Encoding"))
        self.assertEqual(gzip.decompress(body), WASM)


if __name__ == "__main__":
    unittest.main()
