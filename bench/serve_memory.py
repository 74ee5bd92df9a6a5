#!/usr/bin/env python3
"""Peak resident memory and threads of web/serve.py under hostile local clients, beside the
same server idle after serving each file of the site once (the anchor, same run).
The load: SLOW clients that connect and trickle a request a byte a second, and LARGE clients
that send headers as fast as the server takes them, each reconnecting when the server closes
it, for SECONDS (past the server's 10 s deadline, so every kind of ending is met).
Usage: bench/serve_memory.py [SITE_DIR] [SLOW] [LARGE] [SECONDS]
(defaults: a small site of its own, also for "", 1000, 100, 15). Exits 1 when the peak is over
twice the anchor or the threads over the server's cap."""
import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, '..', 'web', 'serve.py')
sys.path.insert(0, os.path.dirname(SERVE))
sys.dont_write_bytecode = True  # no cache left in the source tree
import serve  # noqa: E402  (its limits)


def status(pid):
    fields = {}
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            name, _, value = line.partition(':')
            fields[name] = value.split()[0] if value.split() else ''
    return int(fields['VmRSS']), int(fields['VmHWM']), int(fields['Threads'])


def main():
    args = sys.argv[1:]
    slow = int(args[1]) if len(args) > 1 else 1000
    large = int(args[2]) if len(args) > 2 else 100
    seconds = float(args[3]) if len(args) > 3 else 15.0
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    scratch = tempfile.TemporaryDirectory()
    site = args[0] if args and args[0] else scratch.name
    if not (args and args[0]):
        with open(os.path.join(site, 'index.html'), 'wb') as f:
            f.write(b'<!doctype html><title>page</title>' * 1000)
        with open(os.path.join(site, 'hypercube.wasm'), 'wb') as f:
            f.write(os.urandom(1 << 20))
    server = subprocess.Popen([sys.executable, SERVE, site, '0'], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(server.stdout.readline().split(':')[2].split('/')[0])
        names = sorted(n for n in os.listdir(site) if os.path.splitext(n)[1] in serve.TYPES)
        for name in names:
            urllib.request.urlopen(f'http://127.0.0.1:{port}/{name}', timeout=10).read()
        anchor_rss, _, anchor_threads = status(server.pid)

        selector = selectors.DefaultSelector()
        clients = {}  # socket -> kind

        def connect(kind):
            sock = socket.socket()
            sock.setblocking(False)
            sock.connect_ex(('127.0.0.1', port))
            clients[sock] = kind
            selector.register(sock, selectors.EVENT_READ)

        for _ in range(slow):
            connect('slow')
        for _ in range(large):
            connect('large')
        header = b'X-Large: ' + b'a' * 65000 + b'\r\n'
        peak_rss = peak_threads = 0
        closed = {'slow': 0, 'large': 0}
        started = time.monotonic()
        next_trickle = started
        while time.monotonic() - started < seconds:
            now = time.monotonic()
            trickle = now >= next_trickle
            if trickle:
                next_trickle = now + 1.0
            for sock, kind in list(clients.items()):
                data = b'G' if kind == 'slow' else header
                if kind == 'slow' and not trickle:
                    continue
                try:
                    sock.send(data)
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    pass  # closed: seen by the read below
            for key, _ in selector.select(timeout=0.02):
                sock = key.fileobj
                try:
                    data = sock.recv(65536)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    data = b''
                if not data:
                    kind = clients.pop(sock)
                    selector.unregister(sock)
                    sock.close()
                    closed[kind] += 1
                    connect(kind)
            rss, _, threads = status(server.pid)
            peak_rss, peak_threads = max(peak_rss, rss), max(peak_threads, threads)
        _, hwm, _ = status(server.pid)
        for sock in clients:
            sock.close()
        # Still answering once they are gone.
        time.sleep(0.5)
        urllib.request.urlopen(f'http://127.0.0.1:{port}/', timeout=10).read()
        after_rss, _, after_threads = status(server.pid)
    finally:
        server.kill()
        server.wait()
    cap = serve.LIMITS['connections']
    print(f'serve.py idle after one request a file: {anchor_rss / 1024:.1f} MB, '
          f'{anchor_threads} thread(s)')
    print(f'{slow} slow and {large} large-header clients for {seconds:g} s '
          f'(closed by the server and reconnected: {closed["slow"]} slow, '
          f'{closed["large"]} large): peak {max(peak_rss, hwm) / 1024:.1f} MB '
          f'({max(peak_rss, hwm) / anchor_rss:.2f} x idle), at most {peak_threads} threads '
          f'(cap {cap} + the server\'s own)')
    print(f'after: {after_rss / 1024:.1f} MB, {after_threads} thread(s)')
    ok = max(peak_rss, hwm) <= 2 * anchor_rss and peak_threads <= cap + anchor_threads
    if not ok:
        print('serve_memory: over the limit (2 x idle, cap + own threads)', file=sys.stderr)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
