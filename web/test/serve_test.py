"""The page's server as a browser meets it: over HTTP on a free port, which file and encoding
each Accept-Encoding gets, HEAD, the ETag and 304, and what it refuses to serve."""
import gzip
import http.client
import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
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
                     '/folder.js/../hypercube.js'):
            for method in ('GET', 'HEAD'):
                with self.subTest(path=path, method=method):
                    response, body = self.request(path, method=method)
                    self.assertEqual(response.status, 404)
                    self.assertNotIn(b'outside', body)
                    self.assertNotIn(b'secret', body)


if __name__ == '__main__':
    unittest.main()
