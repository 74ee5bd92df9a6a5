// The page's costs in headless Chromium, each beside its reference:
// - keys typed ahead, and keys one at a time from the key event to the painted canvas, on the
//   user's case (random rotation keys over all twelve, from varied positions, a fixed seed) and
//   on a held key (runs of one key); typed ahead beside the same keys natively, timed in their
//   own processes before any browser starts;
// - a play back of 200 frames at 30 a second against its 6.67 s;
// - the first picture after the page is opened, cold (a new browser profile) and warm (the
//   page opened again, from the service worker);
// - the first visit's bytes over the wire (everything the browser downloads, the service
//   worker's fetches included, counted on the socket of web/serve.py), and the module's size.
// Usage: node bench.mjs [KEYS] (default 1000), with HYPERCUBE_NATIVE and HYPERCUBE_SITE as for
// the test. Prints one line per figure and exits 1 when a figure is over its limit.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, nativeBinary, openPage, siteDir, startServer, waitIdle } from './test/support.mjs';

const count = Number(process.argv[2] || 1000);
// The user's case and the held-key pattern, from the benchmarks' own fixed seed (bench/keys.sh).
const here = path.dirname(fileURLToPath(import.meta.url));
const keyScript = (pattern) => {
  const made = spawnSync('bash', [path.join(here, '..', 'bench', 'keys.sh'), String(count), pattern], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`bench/keys.sh failed: ${made.stderr}`);
  return made.stdout.trim();
};
const random = keyScript('random');
const held = keyScript('held');

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const lines = [];
let failed = false;
const report = (text, ok) => {
  lines.push(`${ok === undefined ? '    ' : ok ? 'ok  ' : 'OVER'} ${text}`);
  if (ok === false) failed = true;
};

function nativeSeconds(script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hypercube-bench-'));
  const file = path.join(dir, 'keys.txt');
  fs.writeFileSync(file, script);
  const start = process.hrtime.bigint();
  const run = spawnSync(nativeBinary, ['--headless', '--keys-file', file]);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(dir, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`native run failed: ${run.stderr}`);
  return seconds;
}
// The key loop's time per key natively, start-up taken away: first, while no browser runs.
const nativeKey = (keys) => median(Array.from({ length: 9 }, () => (nativeSeconds(keys) - nativeSeconds('')) / keys.length));
const native = { random: nativeKey(random), held: nativeKey(held) };

// web/serve.py behind a counting relay: the bytes the browser receives, headers and all.
async function countingServer() {
  const serve = spawn('python3', [path.join(here, 'serve.py'), siteDir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    serve.stdout.on('data', (data) => {
      const found = /127\.0\.0\.1:(\d+)/.exec(String(data));
      if (found) resolve(Number(found[1]));
    });
    serve.on('exit', () => reject(new Error('serve.py ended')));
  });
  const counted = { bytes: 0 };
  const relay = net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    client.pipe(upstream);
    upstream.on('data', (data) => { counted.bytes += data.length; });
    upstream.pipe(client);
    client.on('error', () => upstream.destroy());
    upstream.on('error', () => client.destroy());
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${relay.address().port}`,
    counted,
    close: () => { relay.close(); serve.kill(); },
  };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  for (const [name, keys] of [['random keys', random], ['a held key', held]]) {
    // Typed ahead in one go, as a fast typist or a held key gives them; the time until the
    // program waits again with the picture painted.
    const ahead = [];
    const single = [];
    for (let round = 0; round < 5; ++round) {
      const session = await openPage(browser, server.origin, '');
      const { page } = session;
      await waitIdle(page);
      ahead.push(await page.evaluate((typed) => new Promise((resolve) => {
        const start = performance.now();
        for (const key of typed) window.dispatchEvent(new KeyboardEvent('keydown', { key, code: `Key${key}` }));
        const poll = () => (window.hypercube.idle() ? resolve((performance.now() - start) / 1000 / typed.length) : setTimeout(poll, 1));
        poll();
      }), keys));
      // One key at a time, each painted before the next; looked at between tasks through a
      // message channel, which browsers do not slow down as they do nested timers.
      single.push(await page.evaluate((typed) => new Promise((resolve) => {
        const channel = new MessageChannel();
        let i = 0;
        let total = 0;
        let start = 0;
        const next = () => {
          if (i === typed.length) return resolve(total / typed.length / 1000);
          start = performance.now();
          window.dispatchEvent(new KeyboardEvent('keydown', { key: typed[i++] }));
          channel.port2.postMessage(0);
        };
        channel.port1.onmessage = () => {
          if (!window.hypercube.idle()) return channel.port2.postMessage(0);
          total += performance.now() - start;
          next();
        };
        next();
      }), keys.slice(0, 200)));
      await session.context.close();
    }
    const web = median(ahead);
    const reference = name === 'random keys' ? native.random : native.held;
    const ratio = web / reference;
    report(`${count} ${name} typed ahead: ${(web * 1e6).toFixed(1)} us a key, natively ${(reference * 1e6).toFixed(2)} us: ` +
           `${ratio.toFixed(1)}x (limit 3x)`, ratio <= 3);
    const one = median(single) * 1e6;
    report(`${name} one at a time, key event to painted canvas: ${one.toFixed(0)} us (limit 60 us)`, one <= 60);
  }

  // A play back of 200 frames.
  {
    const session = await openPage(browser, server.origin, `?memory=655360&keys=x${'1'.repeat(200)}x`);
    const { page } = session;
    await waitIdle(page);
    const played = await page.evaluate(() => new Promise((resolve) => {
      const start = performance.now();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'c', code: 'KeyC' }));
      const poll = () => (window.hypercube.idle() ? resolve({ total: performance.now() - start, times: window.hypercube.playbackTimes }) : setTimeout(poll, 1));
      setTimeout(poll, 1);
    }));
    const frames = played.times.length;
    const span = (played.times[frames - 1] - played.times[0] + 1000 / 30) / 1000;
    const expected = frames / 30;
    report(`play back of ${frames} frames: ${span.toFixed(3)} s, ${expected.toFixed(3)} s at 30 a second ` +
           `(${((span / expected - 1) * 100).toFixed(2)} %, limit 1 %); key to idle ${(played.total / 1000).toFixed(3)} s`,
           frames === 200 && Math.abs(span / expected - 1) < 0.01);
    await session.context.close();
  }
} finally {
  await browser.close();
  await server.close();
}

// The first visit and the first picture, on the real server: from the start of the page's
// navigation to the program's first wait, cold in a new profile, then warm when it is opened
// again (the service worker answering). Each in a browser of its own.
{
  const wire = [];
  const cold = [];
  const warm = [];
  for (let round = 0; round < 7; ++round) {
    const site = await countingServer();
    const own = await launchBrowser();
    try {
      const context = await own.newContext();
      const page = await context.newPage();
      await page.goto(`${site.origin}/`);
      await page.waitForFunction(() => window.hypercube !== undefined);
      await waitIdle(page);
      cold.push(await page.evaluate(() => window.hypercube.firstPicture));
      await page.evaluate(() => navigator.serviceWorker.ready);
      // The worker has kept every file: nothing more is fetched.
      let before = -1;
      while (before !== site.counted.bytes) {
        before = site.counted.bytes;
        await page.waitForTimeout(300);
      }
      wire.push(site.counted.bytes);
      const again = await context.newPage();
      await again.goto(`${site.origin}/`);
      await again.waitForFunction(() => window.hypercube !== undefined);
      await waitIdle(again);
      warm.push(await again.evaluate(() => window.hypercube.firstPicture));
    } finally {
      await own.close();
      site.close();
    }
  }
  report(`first picture, cold: ${median(cold).toFixed(0)} ms after the page is opened (limit 80 ms)`, median(cold) <= 80);
  report(`first picture, warm: ${median(warm).toFixed(0)} ms (limit 50 ms)`, median(warm) <= 50);
  const kb = median(wire) / 1024;
  report(`a first visit over the wire: ${kb.toFixed(1)} KB, the service worker's fetches included (limit 80 KB)`, kb <= 80);
  const wasm = fs.statSync(path.join(siteDir, 'hypercube.wasm')).size / 1024;
  report(`hypercube.wasm ${wasm.toFixed(1)} KB (limit 180 KB)`, wasm <= 180);
}
console.log(lines.join('\n'));
process.exit(failed ? 1 : 0);
