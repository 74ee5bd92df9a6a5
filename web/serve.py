"""Serves the built page on 127.0.0.1 as a web server serves users: a file's .br or .gz
twin, when there is one and the browser takes that encoding, with its Content-Encoding; an
ETag for each of them, so a browser that has a file already gets 304 and no body; HEAD as GET
without the body.
Usage: python3 serve.py SITE_DIR PORT   (port 0 picks a free one; the first line says which)"""
import hashlib
import http.server
import os
import re
import sys

TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
         '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
         '.png': 'image/png', '.svg': 'image/svg+xml'}
# A weight as HTTP writes it: 0 to 1, at most three decimals.
QVALUE = re.compile(r'0(\.[0-9]{0,3})?|1(\.0{0,3})?')
# The twins, best first where the browser likes them equally.
TWINS = (('.br', 'br'), ('.gz', 'gzip'))


def accepted_encodings(header):
    """Accept-Encoding as a map of coding to its weight, 0 for one refused ("br;q=0").
    Names are matched whole and without regard to case; a weight that is not a number
    from 0 to 1 refuses its coding."""
    weights = {}
    for item in header.split(','):
        parts = [p.strip() for p in item.split(';')]
        coding = parts[0].lower()
        if not coding:
            continue
        weight = 1.0
        for param in parts[1:]:
            name, _, value = param.partition('=')
            if name.strip().lower() == 'q':
                value = value.strip()
                weight = float(value) if QVALUE.fullmatch(value) else 0.0
        weights[coding] = weight
    return weights


def pick_encoding(header, available):
    """The twin to send, or None for the file itself. `available` holds the codings with a
    twin on disk. A coding named outright wins over "*"; the highest weight wins; on a tie
    the order of TWINS."""
    weights = accepted_encodings(header or '')
    best, best_weight = None, 0.0
    for _, coding in TWINS:
        if coding not in available:
            continue
        weight = weights.get(coding, weights.get('*', 0.0))
        if weight > best_weight:
            best, best_weight = coding, weight
    return best


def etag_of(body, coding):
    """A strong validator for one representation: the content's hash and its coding."""
    return '"%s-%s"' % (hashlib.sha256(body).hexdigest()[:32], coding or 'identity')


def matches(if_none_match, etag):
    """If-None-Match: "*", or a list of tags compared weakly (a W/ prefix is ignored)."""
    bare = etag[2:] if etag.startswith('W/') else etag
    for tag in if_none_match.split(','):
        tag = tag.strip()
        if tag == '*':
            return True
        if (tag[2:] if tag.startswith('W/') else tag) == bare:
            return True
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    site = '.'

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def answer(self, send_body):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        name = 'index.html' if path == '/' else path[1:] if path.startswith('/') else ''
        kind = TYPES.get(os.path.splitext(name)[1])
        full = os.path.join(self.site, name)
        # Only the site's own files: no folder, no hidden file, no name outside it.
        if '/' in name or '\\' in name or name.startswith('.') or kind is None \
                or not os.path.isfile(full):
            self.send_error(404)
            return
        available = {c for s, c in TWINS if os.path.isfile(full + s)}
        coding = pick_encoding(self.headers.get('Accept-Encoding'), available)
        if coding:
            full += dict((c, s) for s, c in TWINS)[coding]
        with open(full, 'rb') as f:
            body = f.read()
        etag = etag_of(body, coding)
        condition = self.headers.get('If-None-Match')
        fresh = condition is not None and matches(condition, etag)
        self.send_response(304 if fresh else 200)
        self.send_header('ETag', etag)
        self.send_header('Vary', 'Accept-Encoding')
        # Stored, but asked about every time: the 304 makes that cheap.
        self.send_header('Cache-Control', 'no-cache')
        if not fresh:
            self.send_header('Content-Type', kind)
            if coding:
                self.send_header('Content-Encoding', coding)
            self.send_header('Content-Length', str(len(body)))
            self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if send_body and not fresh:
            self.wfile.write(body)


def make_server(site, port):
    handler = type('SiteHandler', (Handler,), {'site': os.path.abspath(site)})
    return http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)


if __name__ == '__main__':
    server = make_server(sys.argv[1], int(sys.argv[2]))
    port = server.server_address[1]
    print(f'Serving on http://127.0.0.1:{port}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
