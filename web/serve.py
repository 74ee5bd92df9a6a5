"""Serves the built page on 127.0.0.1 as a web server serves users: a file's .br or .gz
twin, when there is one and the browser takes that encoding, with its Content-Encoding; an
ETag for each of them, so a browser that has a file already gets 304 and no body; HEAD as GET
without the body.
Any local user can connect, so no client holds more than its share: a connection has
LIMITS['seconds'] for its request and its answer, at most LIMITS['connections'] are served at
once (the next is told 503 and closed), and a request head is read only up to
LIMITS['head_bytes'] and LIMITS['header_lines']. Nothing outside the site folder is served,
through a link or otherwise.
Usage: python3 serve.py SITE_DIR PORT   (port 0 picks a free one; the first line says which)
       python3 serve.py --check PORT    (only whether the port can be listened on)"""
import errno
import hashlib
import http.server
import io
import os
import re
import socket
import stat
import sys
import threading
import time

TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
         '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
         '.png': 'image/png', '.svg': 'image/svg+xml'}
# A weight as HTTP writes it: 0 to 1, at most three decimals.
QVALUE = re.compile(r'0(\.[0-9]{0,3})?|1(\.0{0,3})?')
# The twins, best first where the browser likes them equally.
TWINS = (('.br', 'br'), ('.gz', 'gzip'))
# A browser opens a handful of connections for the page; a request head with its cookies
# fits in a few KB.
LIMITS = {'seconds': 10.0, 'connections': 32, 'head_bytes': 16384, 'header_lines': 64}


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


def etag_of(digest, coding):
    """A strong validator for one representation: the content's hash and its coding."""
    return '"%s-%s"' % (digest.hexdigest()[:32], coding or 'identity')


def pieces(f, size, piece=65536):
    """The file's first `size` bytes, a piece at a time; zeros where it has since shrunk, so
    the body is always the length its header gave."""
    left = size
    while left > 0:
        data = f.read(min(piece, left)) or b'\0' * min(piece, left)
        left -= len(data)
        yield data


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


class HeadTooLarge(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


def read_head(sock, deadline, limits):
    """The request line and headers, up to the blank line, read within the deadline and the
    size limits; None when the client closed or took too long."""
    head = bytearray()
    while True:
        end = head.find(b'\r\n\r\n')
        if end < 0:
            end = head.find(b'\n\n')
            end = end + 2 if end >= 0 else -1
        else:
            end += 4
        if end >= 0:
            head = head[:end]
            break
        if len(head) >= limits['head_bytes']:
            # A request line alone past the limit is a long address, else too many headers.
            raise HeadTooLarge(414 if b'\n' not in head else 431)
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        sock.settimeout(left)
        try:
            chunk = sock.recv(limits['head_bytes'] - len(head))
        except OSError:
            return None
        if not chunk:
            return None
        head += chunk
    if head.count(b'\n') - 2 > limits['header_lines']:
        raise HeadTooLarge(431)
    return bytes(head)


def open_in_site(site, name):
    """The file `name` of the site folder, opened; None when it is not a regular file there. A link is followed only while it stays in the site; the file
    opened is checked to be the one the resolved name leads to, so a swap between the two
    looks cannot send another."""
    full = os.path.join(site, name)
    try:
        # Without blocking: a pipe in the site must not hold the connection.
        fd = os.open(full, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        opened = os.fstat(fd)
        real = os.path.realpath(full)
        if os.path.dirname(real) != site or not stat.S_ISREG(opened.st_mode):
            raise OSError(errno.EACCES, 'not a file of the site')
        there = os.stat(real, follow_symlinks=False)
        if (there.st_dev, there.st_ino) != (opened.st_dev, opened.st_ino):
            raise OSError(errno.EACCES, 'changed while opened')
        return os.fdopen(fd, 'rb')
    except OSError:
        os.close(fd)
        return None


def printable(text, limit=200):
    """A client's text as one short line: no control character reaches the terminal."""
    text = ''.join(c if c.isprintable() else '\\x%02x' % ord(c) if ord(c) < 0x100
                   else '\\u%04x' % ord(c) for c in text)
    return text if len(text) <= limit else text[:limit] + '...'


class Handler(http.server.BaseHTTPRequestHandler):
    site = '.'

    def setup(self):
        super().setup()
        self.deadline = time.monotonic() + self.server.limits['seconds']

    def handle(self):
        # One request a connection (HTTP/1.0), its head read here within the limits and then
        # parsed by the standard library from memory.
        self.close_connection = True
        try:
            head = read_head(self.connection, self.deadline, self.server.limits)
        except HeadTooLarge as too_large:
            self.refuse(too_large.status)
            return
        if head is None:
            return
        self.rfile = io.BytesIO(head)
        # What is left of the connection's time is the answer's to send in.
        self.connection.settimeout(max(0.001, self.deadline - time.monotonic()))
        try:
            self.handle_one_request()
        except OSError:
            pass

    def refuse(self, status):
        """Says why and closes; what the client still sends is read and dropped for a moment,
        so that it gets the answer rather than a reset."""
        self.rfile = io.BytesIO(b'')
        self.requestline, self.request_version, self.command = '', 'HTTP/1.0', None
        self.connection.settimeout(max(0.001, self.deadline - time.monotonic()))
        try:
            self.send_error(status)
            self.connection.shutdown(socket.SHUT_WR)
            until = min(self.deadline, time.monotonic() + 1.0)
            while time.monotonic() < until:
                self.connection.settimeout(max(0.001, until - time.monotonic()))
                if not self.connection.recv(65536):
                    break
        except OSError:
            pass

    def logged(self, format, *args):
        """A line of the log: what the client sent is cut, and no byte of it is a control."""
        return '%s - [%s] %s' % (self.address_string(), self.log_date_time_string(),
                                 printable(format % args))

    def log_message(self, format, *args):
        sys.stderr.write(self.logged(format, *args) + '\n')

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def answer(self, send_body):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        name = 'index.html' if path == '/' else path[1:] if path.startswith('/') else ''
        kind = TYPES.get(os.path.splitext(name)[1])
        # Only the site's own files: no folder, no hidden file, no name outside it.
        f = None
        if '/' not in name and '\\' not in name and not name.startswith('.') and kind \
                and '\0' not in name:
            f = open_in_site(self.site, name)
        if f is None:
            self.send_error(404)
            return
        twins = {}
        for suffix, coding in TWINS:
            twin = open_in_site(self.site, name + suffix)
            if twin is not None:
                twins[coding] = twin
        coding = pick_encoding(self.headers.get('Accept-Encoding'), set(twins))
        if coding:
            f, twins[coding] = twins[coding], f
        for other in twins.values():
            other.close()
        with f:
            self.send_file(f, kind, coding, send_body)

    def send_file(self, f, kind, coding, send_body):
        # Read a piece at a time, twice (the tag, then the body), so that memory stays a
        # piece a connection whatever the file.
        size = os.fstat(f.fileno()).st_size
        digest = hashlib.sha256()
        for piece in pieces(f, size):
            digest.update(piece)
        etag = etag_of(digest, coding)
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
            self.send_header('Content-Length', str(size))
            self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if send_body and not fresh:
            f.seek(0)
            for piece in pieces(f, size):
                self.wfile.write(piece)


class Server(http.server.ThreadingHTTPServer):
    # A thread for each connection served, none kept for a client past the cap.
    daemon_threads = True
    block_on_close = False
    request_queue_size = 128

    def __init__(self, address, handler, limits):
        self.limits = limits
        self.slots = threading.BoundedSemaphore(limits['connections'])
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            # Full: said at once without waiting on the client, and closed.
            try:
                request.setblocking(False)
                request.send(b'HTTP/1.0 503 Service Unavailable\r\nRetry-After: 1\r\n'
                             b'Content-Length: 0\r\nConnection: close\r\n\r\n')
            except OSError:
                pass
            self.shutdown_request(request)
            return
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.slots.release()

    def handle_error(self, request, client_address):
        # A client that went away mid-answer is no fault of the server's.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


def make_server(site, port, **limits):
    handler = type('SiteHandler', (Handler,), {'site': os.path.realpath(site)})
    return Server(('127.0.0.1', port), handler, dict(LIMITS, **limits))


def port_of(text, lowest):
    """The port a user gave, or a one-line reason it is none."""
    if not text.isdigit() or not text.isascii() or len(text) > 5 \
            or not lowest <= int(text) <= 65535:
        raise ValueError(f'port "{printable(text, 20)}" is not a number from {lowest} to 65535')
    return int(text)


def lowest_open_port():
    try:
        with open('/proc/sys/net/ipv4/ip_unprivileged_port_start') as f:
            return int(f.read())
    except (OSError, ValueError):
        return 1024


def listen(site, port):
    try:
        return make_server(site, port)
    except OSError as error:
        if error.errno == errno.EADDRINUSE:
            reason = f'port {port} is busy (another server listens on it); choose another'
        elif error.errno == errno.EACCES:
            reason = f'port {port} is only for root here; choose one from {lowest_open_port()} up'
        else:
            reason = f'port {port}: {error.strerror}'
        raise ValueError(reason) from None


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == '--check':
            # As a user names it: 0 (any free port) is for the tests.
            listen('.', port_of(argv[2], 1)).server_close()
            return 0
        if len(argv) != 3:
            print('usage: serve.py SITE_DIR PORT | --check PORT', file=sys.stderr)
            return 2
        server = listen(argv[1], port_of(argv[2], 0))
    except ValueError as error:
        print(f'serve.py: {error}', file=sys.stderr)
        return 2
    port = server.server_address[1]
    print(f'Serving on http://127.0.0.1:{port}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
