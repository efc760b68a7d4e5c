#!/usr/bin/env python3
"""A product page server for the update-check tests, on 127.0.0.1 only.

Usage: UpdateTestServer.py CERT KEY
Prints "HTTPS_PORT HTTP_PORT" on one line, then serves until stdin closes. The plain HTTP
server exists only as the target of a redirect that must not be followed.
"""
import http.server
import ssl
import sys
import threading
import time

RELEASE = b' <div class="product-release">June-20-2015</div>\n'
LIMIT = 1024 * 1024


def page(version_line, release=RELEASE):
    return b"<html><body>\n" + version_line + b"\n" + release + b"</body></html>\n"


def padded(size):
    """A page of exactly `size` bytes whose markers come first."""
    head = page(b'<div class="product-version">V1.0.2</div>')
    return head + b"x" * (size - len(head))


PAGES = {
    "/same": page(b'<div class="product-version">V1.0.1</div>'),
    "/higher": page(b'<div class="product-version">V1.0.2</div>'),
    "/lower": page(b'<div class="product-version">V1.0.0</div>'),
    "/closing": page(b'  <div class="product-version">V1.0.2</div>  >'),
    "/no-v": page(b'<div class="product-version">1.0.2</div>'),
    "/release-without-blank": page(b'<div class="product-version">V1.0.2</div>',
                                   b'<div class="product-release">June-20-2015</div>\n'),
    "/split": page(b'<div class="product-version">V1.0.2\n</div>'),
    "/not-dotted": page(b'<div class="product-version">V1.0.2-beta</div>'),
    "/letter": page(b'<div class="product-version">V1.0.2b</div>'),
    # A version text of 900 KB, and one that reorders what follows it on the screen.
    "/huge-version": page(b'<div class="product-version">V' + b"9" * 900000 + b'</div>'),
    "/bidi": page(b'<div class="product-version">V1.0.2</div>',
                  ' <div class="product-release">\u202eJune-20-2015\u202c</div>\n'.encode()),
    "/exactly-limit": padded(LIMIT),
    "/over-limit": padded(LIMIT + 1),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    http_port = 0

    def log_message(self, *args):
        pass

    def send_page(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, to):
        self.send_response(302)
        self.send_header("Location", to)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        path = self.path
        if path in PAGES:
            self.send_page(PAGES[path])
        elif path == "/over-limit-unannounced":
            # No length given: the reader must stop by itself.
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            body = padded(4 * LIMIT)
            try:
                for i in range(0, len(body), 65536):
                    self.wfile.write(body[i:i + 65536])
            except OSError:
                pass
            self.close_connection = True
        elif path == "/redirect-https":
            self.redirect("/higher")
        elif path == "/redirect-http":
            self.redirect("http://127.0.0.1:%d/higher" % Handler.http_port)
        elif path == "/loop":
            self.redirect("/loop")
        elif path == "/silent":
            # Accepts and never answers.
            time.sleep(3600)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    cert, key = sys.argv[1], sys.argv[2]
    plain = Server(("127.0.0.1", 0), Handler)
    Handler.http_port = plain.server_address[1]
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(secure.server_address[1], plain.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
