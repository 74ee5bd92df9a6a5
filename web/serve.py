"""Serves the built page on 127.0.0.1 as a web server serves users: a file's .br or .gz
twin, when there is one and the browser takes that encoding, with its Content-Encoding.
Usage: python3 serve.py SITE_DIR PORT"""
import http.server
import os
import sys

TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
         '.wasm': 'application/wasm'}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split('?', 1)[0]
        name = 'index.html' if path == '/' else path.lstrip('/')
        kind = TYPES.get(os.path.splitext(name)[1])
        full = os.path.join(SITE, name)
        if '/' in name or kind is None or not os.path.isfile(full):
            self.send_error(404)
            return
        accepted = self.headers.get('Accept-Encoding', '')
        encoding = None
        for suffix, token in (('.br', 'br'), ('.gz', 'gzip')):
            if token in accepted and os.path.isfile(full + suffix):
                full, encoding = full + suffix, token
                break
        with open(full, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Type', kind)
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        self.wfile.write(body)


if __name__ == '__main__':
    SITE = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2])), Handler)
    print(f'Serving on http://127.0.0.1:{sys.argv[2]}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
