"""The page's server as a browser meets it: over HTTP on a free port, which file and encoding
each Accept-Encoding gets, HEAD, the ETag and 304, and what it refuses to serve; and as another
local user may treat it: silent and trickling clients past the cap, heads too large, a client
that never reads, links and a pipe in the site."""
import gzip
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
sys.dont_write_bytecode = True  # no cache left in the source tree
import serve  # noqa: E402

# Quiet: a failure says what it needs.
serve.Handler.log_message = lambda *args: None

PAGE = b'<!doctype html><title>page</title>' * 20
SCRIPT = b'console.log("script");' * 50


class Server(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The site in a folder of the test's own, with a file beside it that must never be
        # served: beside it in the shared temporary folder, another run (or another user) would
        # share, delete or redirect it.
        cls.parent = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.parent.name, 'site')
        os.mkdir(cls.root)
        root = cls.root
        cls.write('index.html', PAGE)
        cls.write('index.html.gz', gzip.compress(PAGE, mtime=0))
        # The twins' own bytes tell which one came.
        cls.write('index.html.br', b'brotli twin of the page')
        cls.write('hypercube.js', SCRIPT)
        cls.write('hypercube.js.gz', gzip.compress(SCRIPT, mtime=0))
        cls.write('app.webmanifest', b'{"name": "hypercube"}')
        cls.write('.hidden.js', b'secret')
        os.mkdir(os.path.join(root, 'folder.js'))
        cls.write('notes.txt', b'not a page file')
        with open(os.path.join(cls.parent.name, 'outside.js'), 'wb') as f:
            f.write(b'outside')
        with open(os.path.join(cls.parent.name, 'outside.js.gz'), 'wb') as f:
            f.write(gzip.compress(b'outside', mtime=0))
        # Links: one leaving the site, one within it, a twin leaving it; and a pipe.
        os.symlink('../outside.js', os.path.join(root, 'out.js'))
        os.symlink(os.path.join(cls.parent.name, 'outside.js'), os.path.join(root, 'abs.js'))
        os.symlink('hypercube.js', os.path.join(root, 'alias.js'))
        cls.write('twin.js', SCRIPT)
        os.symlink('../outside.js.gz', os.path.join(root, 'twin.js.gz'))
        os.mkfifo(os.path.join(root, 'pipe.js'))
        cls.server = serve.make_server(root, 0)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.parent.cleanup()

    @classmethod
    def write(cls, name, data):
        with open(os.path.join(cls.root, name), 'wb') as f:
            f.write(data)

    def request(self, path, headers=None, method='GET'):
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=30)
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_each_accept_encoding_gets_its_twin(self):
        cases = [
            # header, for index.html (.br and .gz twins), for hypercube.js (.gz only)
            (None, None, None),
            ('', None, None),
            ('identity', None, None),
            ('gzip', 'gzip', 'gzip'),
            ('br', 'br', None),
            ('gzip, deflate, br', 'br', 'gzip'),
            ('br;q=0, gzip', 'gzip', 'gzip'),
            ('br;q=0', None, None),
            ('br; q=0.000, gzip;q=0', None, None),
            ('gzip;q=0.8, br;q=0.5', 'gzip', 'gzip'),
            ('br;q=0.5, gzip;q=0.5', 'br', 'gzip'),
            ('gzip;q=0.001', 'gzip', 'gzip'),
            ('GZip', 'gzip', 'gzip'),
            ('BR ; Q=1', 'br', None),
            # Names are whole: none of these is brotli or gzip.
            ('brotli, x-gzip-like, notbr', None, None),
            ('*', 'br', 'gzip'),
            ('*;q=0', None, None),
            ('*, br;q=0', 'gzip', 'gzip'),
            ('gzip;q=0, *', 'br', None),
            # A weight that is no weight refuses its coding.
            ('br;q=1.5, gzip', 'gzip', 'gzip'),
            ('br;q=abc', None, None),
            ('br;q=-1', None, None),
            ('br;q=nan', None, None),
            (',,br;q=0,,', None, None),
        ]
        for header, page_coding, script_coding in cases:
            for path, coding, plain in (('/', page_coding, PAGE),
                                        ('/hypercube.js', script_coding, SCRIPT)):
                with self.subTest(header=header, path=path):
                    response, body = self.request(
                        path, {} if header is None else {'Accept-Encoding': header})
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.getheader('Content-Encoding'), coding)
                    self.assertEqual(response.getheader('Vary'), 'Accept-Encoding')
                    self.assertEqual(int(response.getheader('Content-Length')), len(body))
                    if coding == 'gzip':
                        body = gzip.decompress(body)
                    if coding == 'br':
                        self.assertEqual(body, b'brotli twin of the page')
                    else:
                        self.assertEqual(body, plain)

    def test_types(self):
        for path, kind in (('/', 'text/html; charset=utf-8'),
                           ('/index.html?adapter=ega', 'text/html; charset=utf-8'),
                           ('/hypercube.js', 'text/javascript'),
                           ('/app.webmanifest', 'application/manifest+json')):
            with self.subTest(path=path):
                response, _ = self.request(path)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader('Content-Type'), kind)

    def test_head_is_get_without_the_body(self):
        for coding in ('br', 'gzip', 'identity'):
            with self.subTest(coding=coding):
                headers = {'Accept-Encoding': coding}
                got, body = self.request('/', headers)
                head, nothing = self.request('/', headers, 'HEAD')
                self.assertEqual(head.status, 200)
                self.assertEqual(nothing, b'')
                for name in ('Content-Type', 'Content-Encoding', 'Content-Length', 'ETag',
                             'Vary', 'Cache-Control'):
                    self.assertEqual(head.getheader(name), got.getheader(name), name)
                self.assertEqual(int(head.getheader('Content-Length')), len(body))

    def test_an_etag_for_each_representation_and_304_when_it_matches(self):
        tags = {}
        for coding in ('br', 'gzip', 'identity'):
            response, _ = self.request('/', {'Accept-Encoding': coding})
            tags[coding] = response.getheader('ETag')
            self.assertRegex(tags[coding], r'^"[^"]+"$')
        self.assertEqual(len(set(tags.values())), 3, tags)
        gz = {'Accept-Encoding': 'gzip'}
        for condition, status in ((tags['gzip'], 304),
                                  ('W/' + tags['gzip'], 304),
                                  ('"other", ' + tags['gzip'], 304),
                                  ('*', 304),
                                  (tags['br'], 200),
                                  ('"other"', 200),
                                  (tags['gzip'][:-2] + '"', 200)):
            for method in ('GET', 'HEAD'):
                with self.subTest(condition=condition, method=method):
                    response, body = self.request('/', dict(gz, **{'If-None-Match': condition}),
                                                  method)
                    self.assertEqual(response.status, status)
                    self.assertEqual(response.getheader('ETag'), tags['gzip'])
                    if status == 304:
                        self.assertEqual(body, b'')
                        self.assertIsNone(response.getheader('Content-Length'))
                    elif method == 'GET':
                        self.assertEqual(gzip.decompress(body), PAGE)

    def test_a_changed_file_gets_a_new_etag(self):
        self.write('changing.js', b'one')
        first, _ = self.request('/changing.js')
        self.write('changing.js', b'two')
        second, body = self.request('/changing.js',
                                    {'If-None-Match': first.getheader('ETag')})
        self.assertEqual(second.status, 200)
        self.assertEqual(body, b'two')
        self.assertNotEqual(second.getheader('ETag'), first.getheader('ETag'))

    def test_only_the_sites_own_files(self):
        for path in ('/../outside.js', '/%2e%2e/outside.js', '/.hidden.js', '/folder.js',
                     '/notes.txt', '/missing.js', '/index.html.gz', '//etc/passwd.js',
                     '/folder.js/../hypercube.js', '/out.js', '/abs.js', '/pipe.js',
                     '/twin.js.gz', '/%00.js'):
            for method in ('GET', 'HEAD'):
                with self.subTest(path=path, method=method):
                    response, body = self.request(path, method=method)
                    self.assertEqual(response.status, 404)
                    self.assertNotIn(b'outside', body)
                    self.assertNotIn(b'secret', body)

    def test_links_only_within_the_site(self):
        response, body = self.request('/alias.js')
        self.assertEqual((response.status, body), (200, SCRIPT))
        # A twin leaving the site is no twin: the file itself comes.
        response, body = self.request('/twin.js', {'Accept-Encoding': 'gzip'})
        self.assertEqual(response.status, 200)
        self.assertIsNone(response.getheader('Content-Encoding'))
        self.assertEqual(body, SCRIPT)


def connect(port):
    sock = socket.create_connection(('127.0.0.1', port), timeout=10)
    return sock


def answer_of(sock):
    """What the server sends until it closes: the bytes, or None when it reset."""
    data = b''
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return data
            data += chunk
    except ConnectionResetError:
        return data or None


class HostileClients(unittest.TestCase):
    """A server with small limits, so that the cases are quick: a second for a connection, four
    at once, a head of 4 KB with at most 16 header lines."""
    LIMITS = {'seconds': 1.0, 'connections': 4, 'head_bytes': 4096, 'header_lines': 16}

    def setUp(self):
        self.parent = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.parent.name, 'site')
        os.mkdir(self.root)
        with open(os.path.join(self.root, 'index.html'), 'wb') as f:
            f.write(PAGE)
        # Larger than the sockets' buffers together, so a client that never reads blocks it.
        with open(os.path.join(self.root, 'big.wasm'), 'wb') as f:
            f.write(b'\0' * (32 << 20))
        self.threads = threading.active_count()
        self.server = serve.make_server(self.root, 0, **self.LIMITS)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.sockets = []

    def tearDown(self):
        for sock in self.sockets:
            sock.close()
        self.server.shutdown()
        self.server.server_close()
        self.parent.cleanup()

    def open(self):
        sock = connect(self.port)
        self.sockets.append(sock)
        return sock

    def get(self):
        sock = self.open()
        sock.sendall(b'GET / HTTP/1.0\r\n\r\n')
        return answer_of(sock)

    def served_threads(self):
        # The test's own thread and the server's loop aside.
        return threading.active_count() - self.threads - 1

    def wait_for(self, condition, seconds):
        until = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > until:
                return False
            time.sleep(0.02)
        return True

    def test_silent_clients_past_the_cap_are_turned_away_then_timed_out(self):
        silent = [self.open() for _ in range(4)]
        self.assertTrue(self.wait_for(lambda: self.served_threads() == 4, 5))
        started = time.monotonic()
        for _ in range(20):
            self.assertRegex(self.get(), b'^HTTP/1.0 503 ')
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertEqual(self.served_threads(), 4)
        for sock in silent:
            self.assertEqual(answer_of(sock), b'')
        self.assertLess(time.monotonic() - started, 3.0)
        self.assertTrue(self.wait_for(lambda: self.served_threads() == 0, 5))
        self.assertRegex(self.get(), b'^HTTP/1.0 200 ')

    def test_a_trickle_does_not_keep_a_connection(self):
        sock = self.open()
        started = time.monotonic()
        closed = None
        for byte in b'GET / HTTP/1.0\r\nX-Slow: ' + b'a' * 200:
            try:
                sock.send(bytes([byte]))
            except OSError:
                closed = time.monotonic() - started
                break
            time.sleep(0.05)
            if self.served_threads() == 0 and time.monotonic() - started > 0.5:
                closed = time.monotonic() - started
                break
        self.assertIsNotNone(closed, 'the trickle kept its connection for 10 s')
        self.assertLess(closed, 2.5)

    def test_a_client_that_never_reads_is_let_go(self):
        sock = self.open()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.sendall(b'GET /big.wasm HTTP/1.0\r\n\r\n')
        self.assertTrue(self.wait_for(lambda: self.served_threads() == 1, 5))
        self.assertTrue(self.wait_for(lambda: self.served_threads() == 0, 3),
                        'the answer to a client that never reads held its thread')

    def test_the_log_shows_no_control_byte_of_a_client(self):
        said = []
        self.server.RequestHandlerClass.log_message = \
            lambda handler, *args: said.append(serve.Handler.logged(handler, *args))
        self.addCleanup(delattr, self.server.RequestHandlerClass, 'log_message')
        sock = self.open()
        sock.sendall(b'GET /\x1b]0;owned\x07\x1b[2J' + b'a' * 3000 + b'.js HTTP/1.0\r\n\r\n')
        self.assertRegex(answer_of(sock), b'^HTTP/1.0 404 ')
        self.assertTrue(self.wait_for(lambda: len(said) == 2, 5), said)
        for line in said:
            self.assertTrue(all(c.isprintable() for c in line), line)
            self.assertLess(len(line), 400)
        self.assertIn('\\x1b]0;owned\\x07\\x1b[2J', said[1])

    def test_heads_past_the_limits_are_refused(self):
        cases = [
            # request head, status
            (b'GET / HTTP/1.0\r\n' + b'X-A: b\r\n' * 15 + b'\r\n', 200),
            (b'GET /' + b'a' * 8000 + b' HTTP/1.0\r\n\r\n', 414),
            (b'GET / HTTP/1.0\r\nX-Big: ' + b'a' * 8000 + b'\r\n\r\n', 431),
            (b'GET / HTTP/1.0\r\n' + b'X-A: b\r\n' * 17 + b'\r\n', 431),
            (b'GET / HTTP/1.0\r\n' + b'X:\r\n' * 1000 + b'\r\n', 431),
            # Far more than the limit: refused without reading it all.
            (b'GET / HTTP/1.0\r\n' + b'X-Big: ' + b'a' * (64 << 20) + b'\r\n\r\n', 431),
        ]
        for head, status in cases:
            with self.subTest(head=head[:40], size=len(head)):
                sock = self.open()
                started = time.monotonic()
                try:
                    sock.sendall(head)
                except OSError:
                    pass  # closed before all of it went: what the answer below says
                answer = answer_of(sock)
                sock.close()
                self.assertIsNotNone(answer)
                self.assertRegex(answer, b'^HTTP/1.0 %d ' % status)
                self.assertLess(time.monotonic() - started, 2.5)


class PortCheck(unittest.TestCase):
    """`serve.py --check PORT`, which scripts/web.sh asks before building: one line and exit 2
    for a port that is no port, busy or reserved, never a traceback."""

    def check(self, port):
        done = subprocess.run([sys.executable, serve.__file__, '--check', port],
                              capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout, done.stderr

    def check_as_nobody(self, port):
        """The check in a child that is a plain user (root may listen anywhere), run from the
        module already loaded: the tree may be in a folder only root can read."""
        if os.geteuid() != 0:
            return self.check(port)
        out_r, out_w = os.pipe()
        err_r, err_w = os.pipe()
        child = os.fork()
        if child == 0:
            code = 99
            try:
                os.dup2(out_w, 1)
                os.dup2(err_w, 2)
                os.setgid(65534)
                os.setuid(65534)
                sys.stdout = os.fdopen(1, 'w')
                sys.stderr = os.fdopen(2, 'w')
                code = serve.main(['serve.py', '--check', port])
                sys.stdout.flush()
                sys.stderr.flush()
            finally:
                os._exit(code)
        os.close(out_w)
        os.close(err_w)
        with os.fdopen(out_r) as out, os.fdopen(err_r) as err:
            said_out, said_err = out.read(), err.read()
        return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]), said_out, said_err

    def test_each_bad_port_is_one_line(self):
        busy = socket.socket()
        busy.bind(('127.0.0.1', 0))
        busy.listen()
        self.addCleanup(busy.close)
        taken = str(busy.getsockname()[1])
        cases = [(p, f'serve.py: port "{p}" is not a number from 1 to 65535\n')
                 for p in ('99999', '65536', '0', '', 'abc', '80a', '-1', '+80', ' 80', '٣')]
        # A long one is cut, as every message is.
        cases.append(('9' * 5000, 'serve.py: port "' + '9' * 20 + '..." is not a number from '
                                  '1 to 65535\n'))
        cases.append((taken, f'serve.py: port {taken} is busy (another server listens on it); '
                             'choose another\n'))
        for port, said in cases:
            with self.subTest(port=port[:10]):
                self.assertEqual(self.check(port), (2, '', said))
        lowest = serve.lowest_open_port()
        if lowest > 1:  # else the system reserves no port
            self.assertEqual(self.check_as_nobody('1'),
                             (2, '', 'serve.py: port 1 is only for root here; choose one from '
                                     f'{lowest} up\n'))

    def test_a_free_port_passes(self):
        free = socket.socket()
        free.bind(('127.0.0.1', 0))
        port = str(free.getsockname()[1])
        free.close()
        self.assertEqual(self.check(port), (0, '', ''))


if __name__ == '__main__':
    unittest.main()
