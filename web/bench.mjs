// The page's costs in headless Chromium, each beside its anchor in the same run:
// - a rotation key on the page against the same key natively (headless, the same keys);
// - a play back of 200 frames at 30 a second against its 6.67 s;
// - the first picture after the page is opened, and the page's size over the wire.
// Usage: node bench.mjs [KEYS] [random] (default 2000 keys in runs of one; random: any key
// after any other), with HYPERCUBE_NATIVE and HYPERCUBE_SITE as for
// the test. Prints one line per figure and exits 1 when a figure is over its limit.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, nativeBinary, openPage, siteDir, startServer, waitIdle } from './test/support.mjs';

const count = Number(process.argv[2] || 2000);
const planes = '123456qwerty';
let keys = '';
if (process.argv[3] === 'random') {
  // Any rotation key after any other, as a user exploring gives them: every key moves every
  // edge. Seeded, so each run types the same keys.
  let seed = 12345;
  while (keys.length < count) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    keys += planes[seed % planes.length];
  }
} else {
  // Runs of one rotation key, as when a key is held, a whole turn each so the cube comes back.
  while (keys.length < count) keys += planes[(keys.length / 48) % planes.length | 0].repeat(48);
  keys = keys.slice(0, count);
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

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

const server = await startServer();
const browser = await launchBrowser();
const lines = [];
let failed = false;
const report = (text, ok) => {
  lines.push(`${ok ? 'ok  ' : 'OVER'} ${text}`);
  if (!ok) failed = true;
};

try {
  // Native: the key loop's time per key, start-up taken away.
  const nativeKey = median(Array.from({ length: 7 }, () => (nativeSeconds(keys) - nativeSeconds('')) / count));

  // The page: keys typed ahead in one go, as a held key or a fast typist gives them; the
  // time until the program waits again with the picture painted.
  const webKeys = [];
  const single = [];
  for (let round = 0; round < 5; ++round) {
    const session = await openPage(browser, server.origin, '');
    const { page } = session;
    await waitIdle(page);
    webKeys.push(await page.evaluate((typed) => new Promise((resolve) => {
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
  const webKey = median(webKeys);
  const ratio = webKey / nativeKey;
  report(`a key on the page ${(webKey * 1e6).toFixed(1)} us, natively ${(nativeKey * 1e6).toFixed(2)} us: ` +
         `${ratio.toFixed(1)}x (limit 10x)`, ratio < 10);
  lines.push(`     one key at a time, from the key event to its picture: ${(median(single) * 1e6).toFixed(0)} us ` +
             '(the program resumes in a task of its own)');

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

  // The first picture: from the start of the page's navigation to the program's first wait.
  const first = [];
  for (let round = 0; round < 9; ++round) {
    const session = await openPage(browser, server.origin, '');
    await waitIdle(session.page);
    first.push(await session.page.evaluate(() => window.hypercube.firstPicture));
    await session.context.close();
  }
  const firstMs = median(first);
  report(`first picture ${firstMs.toFixed(0)} ms after the page is opened (limit 150 ms)`, firstMs < 150);

  // Over the wire: what a browser that takes brotli or gzip downloads.
  let wire = 0;
  for (const file of ['index.html', 'hypercube.js', 'hypercube.wasm']) {
    const sizes = ['', '.gz', '.br'].map((twin) => path.join(siteDir, file + twin))
      .filter((name) => fs.existsSync(name)).map((name) => fs.statSync(name).size);
    wire += Math.min(...sizes);
  }
  report(`over the wire ${(wire / 1024).toFixed(1)} KB (limit 160 KB)`, wire < 160 * 1024);
} finally {
  await browser.close();
  await server.close();
}
console.log(lines.join('\n'));
process.exit(failed ? 1 : 0);
