// What the browser tests share: the page's own server, Chromium, the native headless run of
// the same keys, and reading the emulated screen off the canvas.
import { spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const siteDir = path.resolve(process.env.HYPERCUBE_SITE || path.join(repo, 'build', 'web', 'site'));
export const nativeBinary = path.resolve(
  process.env.HYPERCUBE_NATIVE || path.join(repo, 'build', 'src', 'hypercube'));
// The program's own files, each with its compressed twins; then the files of the installed
// page (the service worker, its script, the manifest and the icons).
export const programFiles = ['/index.html', '/hypercube.js', '/hypercube.wasm'];
export const pageFiles = [...programFiles, '/offline.js', '/sw.js', '/hypercube.webmanifest',
  '/hypercube.svg', '/icon-192.png', '/icon-512.png', '/icon-maskable-512.png'];
// The native presenter's picture of a screen (tests/e2e/presenter_dump.cpp).
export const presenterTool = path.resolve(
  process.env.HYPERCUBE_PRESENTER || path.join(repo, 'build', 'test', 'tests', 'presenter_dump'));

// How long a page may take to load, answer or go idle: a guard against a hang, not a measure.
// With every core busy Chromium needs far longer than Playwright's 30 s default.
export const patience = 180000;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

// The native program's reading of its screen after a key script (tests/e2e/screen_reading_dump.cpp).
export const readingTool = path.resolve(
  process.env.HYPERCUBE_READING || path.join(repo, 'build', 'test', 'tests', 'screen_reading_dump'));

export function nativeReading(keys, adapter = 'vga') {
  const run = spawnSync(readingTool, [adapter, keys], { encoding: 'utf8' });
  if (run.error) throw new Error(`cannot run ${readingTool}: ${run.error.message}`);
  if (run.status !== 0) throw new Error(`${readingTool} failed: ${run.stderr}`);
  return run.stdout.replace(/\n$/, '');
}

// Serves the built page on 127.0.0.1 as its own server does (scripts/web.sh): a file's .br
// or .gz twin when the browser takes that encoding. Keeps every path asked for and the
// encoding each was sent in. `replace(file, bytes)` serves other bytes for a file from then on
// (a new version of the site), uncompressed; `fail(file, how)` answers it with `how`
// ('abort' drops the connection, a number is an HTTP status) until `fail(file)`.
export async function startServer() {
  for (const file of pageFiles) {
    for (const twin of programFiles.includes(file) ? ['', '.gz'] : ['']) {
      if (!fs.existsSync(path.join(siteDir, file + twin))) throw new Error(`${siteDir}${file}${twin} is missing: build the page first`);
    }
  }
  const requested = [];
  const encodings = {};
  const replaced = new Map();
  const failing = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requested.push(url.pathname);
    const file = url.pathname === '/' ? '/index.html' : url.pathname;
    if (!pageFiles.includes(file)) {
      res.writeHead(404).end();
      return;
    }
    const failure = failing.get(file);
    if (failure === 'abort') {
      req.socket.destroy();
      return;
    }
    if (failure !== undefined) {
      res.writeHead(failure).end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)], 'Cache-Control': 'no-store', Vary: 'Accept-Encoding' };
    if (replaced.has(file)) {
      encodings[file] = 'identity';
      res.writeHead(200, headers);
      res.end(replaced.get(file));
      return;
    }
    const accepted = req.headers['accept-encoding'] || '';
    let name = path.join(siteDir, file);
    let encoding = 'identity';
    for (const [suffix, token] of [['.br', 'br'], ['.gz', 'gzip']]) {
      if (accepted.includes(token) && fs.existsSync(name + suffix)) {
        name += suffix;
        encoding = token;
        break;
      }
    }
    encodings[file] = encoding;
    if (encoding !== 'identity') headers['Content-Encoding'] = encoding;
    res.writeHead(200, headers);
    res.end(fs.readFileSync(name));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requested,
    encodings,
    replace: (file, bytes) => replaced.set(file, bytes),
    restore: () => replaced.clear(),
    fail: (file, how) => (how === undefined ? failing.delete(file) : failing.set(file, how)),
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(resolve);
    }),
  };
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: findChromium(), headless: true });
}

// A browser with a profile of its own in `dir`, as a user's: no private window, so an installed
// page's checks apply in full.
export async function launchProfile(dir, device = desktop) {
  return chromium.launchPersistentContext(dir, { ...device, executablePath: findChromium(), headless: true });
}

// A page of the program with everything it does watched: console errors, page errors,
// failed requests and every URL it asks for.
// `phone`: a 390 x 844 touch screen, as a phone shows the page.
export const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
export const desktop = { viewport: { width: 960, height: 760 } };

// With `clock`, the page's timers and clocks are Playwright's, which the test moves itself.
// With `started` false, the page is handed over once loaded, whether the program starts or not.
export async function openPage(browser, origin, query = '', device = desktop,
  { clock = false, started = true } = {}) {
  const context = await browser.newContext({ ...device, acceptDownloads: true });
  context.setDefaultTimeout(patience);
  context.setDefaultNavigationTimeout(patience);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  const page = await context.newPage();
  if (clock) await page.clock.install();
  const problems = [];
  const urls = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => {
    // The tab's icon is the browser's own fetch, which a reload of the page cancels: no fault
    // of the page's. Any other failed request is one.
    const icon = /\/(hypercube\.svg|icon-[\w-]+\.png)$/.test(new URL(r.url()).pathname);
    if (icon && r.failure()?.errorText === 'net::ERR_ABORTED') return;
    problems.push(`failed request: ${r.url()} ${r.failure()?.errorText}`);
  });
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  page.on('request', (r) => urls.push(r.url()));
  await page.goto(`${origin}/${query}`);
  if (started) await page.waitForFunction(() => window.hypercube !== undefined);
  return { page, context, problems, urls };
}

// The program waits for a key (or polls for one) and nothing typed is left over. Right after a
// navigation the page's script may not have run yet: not idle, not ended, but no error either.
export async function waitIdle(page) {
  await page.waitForFunction(() => Boolean(window.hypercube?.idle()), null, { timeout: patience });
}

export async function waitEnded(page) {
  await page.waitForFunction(() => window.hypercube?.state === 'ended', null, { timeout: patience });
}

const namedKeys = {
  Esc: 'Escape', Enter: 'Enter', Tab: 'Tab', BS: 'Backspace', Up: 'ArrowUp', Down: 'ArrowDown',
  Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', PgUp: 'PageUp',
  PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete',
};
for (let n = 1; n <= 12; ++n) namedKeys[`F${n}`] = `F${n}`;

// Types a key script of the command line (characters, <Name> for named keys) on the page.
export async function typeScript(page, script) {
  for (const part of script.match(/<[^>]+>|[^<]+/g) || []) {
    if (part.startsWith('<')) {
      const name = part.slice(1, -1);
      if (name === 'lt') await page.keyboard.type('<');
      else if (namedKeys[name]) await page.keyboard.press(namedKeys[name]);
      else throw new Error(`no browser key for ${part}`);
    } else {
      await page.keyboard.type(part);
    }
  }
}

let runCount = 0;

// The native program with no window on the same keys: its screen, console and exit code.
// With `gif`, also the pictures of its --gif, in order.
export function runNative(keys, extra = [], { gif = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hypercube-web-'));
  const shot = path.join(dir, `screen-${++runCount}.png`);
  const trace = path.join(dir, 'trace.txt');
  const animation = path.join(dir, 'capture.gif');
  const args = ['--headless', '--keys', keys, '--screenshot', shot, '--trace', trace, ...extra];
  if (gif) args.push('--gif', animation);
  const run = spawnSync(nativeBinary, args, { input: '', encoding: 'utf8' });
  if (run.error) throw new Error(`cannot run ${nativeBinary}: ${run.error.message}`);
  const result = {
    code: run.status,
    stdout: run.stdout,
    stderr: run.stderr,
    trace: fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8') : '',
    screen: fs.existsSync(shot) ? decodePng(fs.readFileSync(shot)) : null,
    gifBytes: gif && fs.existsSync(animation) ? fs.readFileSync(animation) : null,
  };
  result.gif = result.gifBytes ? decodeGif(result.gifBytes) : null;
  fs.rmSync(dir, { recursive: true, force: true });
  return result;
}

// A two-colour picture as { width, height, lit: Uint8Array of 0 and 1 }.
export function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  const lit = new Uint8Array(png.width * png.height);
  for (let i = 0; i < lit.length; ++i) {
    const [r, g, b] = png.data.subarray(i * 4, i * 4 + 3);
    lit[i] = r || g || b ? 1 : 0;
  }
  return { width: png.width, height: png.height, lit };
}

// What the page shows: the screen it last presented, as { width, height, lit }, and `odd`,
// the canvas's pixels that are no shade of the phosphor over black (the presenter's own
// pixels are held to the native presenter by the canvas test).
export async function readPicture(page, phosphor = [255, 255, 255]) {
  const { width, height, bits, odd } = await page.evaluate((colour) => {
    const shown = window.hypercube.screen();
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const top = Math.max(...colour);
    let strange = 0;
    for (let i = 0; i < data.length; i += 4) {
      const k = Math.max(data[i], data[i + 1], data[i + 2]) / top;
      const shade = [0, 1, 2].every((c) => Math.abs(data[i + c] - colour[c] * k) <= 2);
      if (data[i + 3] !== 255 || !shade) ++strange;
    }
    return { ...shown, odd: strange };
  }, phosphor);
  const stride = (width + 7) >> 3;
  const lit = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) lit[y * width + x] = (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  return { width, height, lit, odd };
}

// Empty when the pictures match pixel for pixel, else what differs.
export function differences(web, native) {
  if (!native) return 'the native run left no picture';
  if (web.width !== native.width || web.height !== native.height)
    return `size ${web.width}x${web.height} on the page, ${native.width}x${native.height} native`;
  let count = 0;
  let first = null;
  for (let i = 0; i < web.lit.length; ++i) {
    if (web.lit[i] !== native.lit[i]) {
      if (!first) first = `(${i % web.width}, ${Math.floor(i / web.width)})`;
      ++count;
    }
  }
  return count ? `${count} pixels differ, the first at ${first}` : '';
}

// Everything a page did that it must not: errors, and requests beyond its own files.
export function pageFaults(session, origin) {
  const faults = [...session.problems];
  for (const url of session.urls) {
    if (url.startsWith('data:')) continue;  // the empty icon, written in the page itself
    const u = new URL(url);
    const file = u.pathname === '/' ? '/index.html' : u.pathname;
    if (u.origin !== origin || !pageFiles.includes(file)) faults.push(`request beyond the page: ${url}`);
  }
  return faults;
}

// The pictures of an animated GIF in order, each as { width, height, lit }: every frame drawn
// over the picture before it (the frames may be rectangles of it). Throws on a malformed file.
export function decodeGif(bytes) {
  let p = 0;
  const u8 = () => { if (p >= bytes.length) throw new Error('GIF cut short'); return bytes[p++]; };
  const u16 = () => u8() | (u8() << 8);
  const header = String.fromCharCode(...bytes.subarray(0, 6));
  if (header !== 'GIF89a' && header !== 'GIF87a') throw new Error(`not a GIF: ${header}`);
  p = 6;
  const width = u16();
  const height = u16();
  const flags = u8();
  p += 2;
  let palette = [];
  const table = (size) => Array.from({ length: size }, () => [u8(), u8(), u8()]);
  if (flags & 0x80) palette = table(2 << (flags & 7));
  const canvas = new Uint8Array(width * height);
  const pictures = [];
  const blocks = () => {
    const data = [];
    for (let n = u8(); n; n = u8()) for (let i = 0; i < n; ++i) data.push(u8());
    return data;
  };
  for (;;) {
    const kind = u8();
    if (kind === 0x3b) break;
    if (kind === 0x21) {
      u8();
      blocks();
      continue;
    }
    if (kind !== 0x2c) throw new Error(`unknown block ${kind}`);
    const [x0, y0, w, h] = [u16(), u16(), u16(), u16()];
    const local = u8();
    const colours = local & 0x80 ? table(2 << (local & 7)) : palette;
    if (local & 0x40) throw new Error('interlaced frames are not expected');
    const minimum = u8();
    const data = blocks();
    // LZW, as every GIF decoder reads it.
    const clear = 1 << minimum;
    const pixels = [];
    let size = minimum + 1;
    let dict = [];
    const reset = () => {
      dict = Array.from({ length: clear + 2 }, (_, i) => (i < clear ? [i] : []));
      size = minimum + 1;
    };
    reset();
    let bit = 0;
    let previous = null;
    for (;;) {
      if (bit + size > data.length * 8) throw new Error('LZW data cut short');
      let code = 0;
      for (let i = 0; i < size; ++i, ++bit) code |= ((data[bit >> 3] >> (bit & 7)) & 1) << i;
      if (code === clear) {
        reset();
        previous = null;
        continue;
      }
      if (code === clear + 1) break;
      let entry;
      if (code < dict.length) entry = dict[code];
      else if (code === dict.length && previous) entry = [...previous, previous[0]];
      else throw new Error(`bad LZW code ${code}`);
      pixels.push(...entry);
      if (previous && dict.length < 4096) {
        dict.push([...previous, entry[0]]);
        if (dict.length === 1 << size && size < 12) ++size;
      }
      previous = entry;
    }
    if (pixels.length !== w * h) throw new Error(`frame of ${pixels.length} pixels, not ${w * h}`);
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const [r, g, b] = colours[pixels[y * w + x]];
        canvas[(y0 + y) * width + x0 + x] = r || g || b ? 1 : 0;
      }
    }
    pictures.push({ width, height, lit: canvas.slice() });
  }
  return pictures;
}

// What the native presenter makes of `screen` ({ width, height, bits }) at out_w x out_h in
// `phosphor`: { pixels (RGBA bytes), picture: { x, y, w, h } }.
export function nativePresenter(screen, outW, outH, phosphor, scaling = undefined) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hypercube-presenter-'));
  try {
    const input = path.join(dir, 'screen.bin');
    const output = path.join(dir, 'picture.rgba');
    fs.writeFileSync(input, Buffer.from(screen.bits));
    const colour = phosphor.map((c) => c.toString(16).padStart(2, '0')).join('');
    const run = spawnSync(presenterTool, [input, screen.width, screen.height, outW, outH, colour, output, ...(scaling ? [scaling] : [])].map(String),
                          { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`${presenterTool}: ${run.error?.message ?? run.stderr}`);
    const [x, y, w, h] = run.stdout.trim().split(' ').map(Number);
    return { pixels: fs.readFileSync(output), picture: { x, y, w, h } };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The canvas as it stands: its size, its box in device pixels, its RGBA bytes (a Buffer), the
// phosphor and the screen the page last presented.
export async function readCanvasPixels(page) {
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return {
      width: canvas.width, height: canvas.height, pixels: btoa(text),
      box: [box.width * devicePixelRatio, box.height * devicePixelRatio],
      phosphor: getComputedStyle(document.documentElement).getPropertyValue('--phosphor').match(/\d+/g).map(Number),
      screen: window.hypercube.screen(),
    };
  });
  return { ...shown, pixels: Buffer.from(shown.pixels, 'base64') };
}
