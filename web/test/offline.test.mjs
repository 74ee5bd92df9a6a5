// The installed page: after one visit it starts with the network off, a new version of the
// site is taken at the next start with a one-line notice, and the browser finds it installable.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  decodePng, differences, launchBrowser, launchProfile, openPage, pageFaults, phone, readPicture, runNative,
  patience, siteDir, startServer, typeScript, waitIdle,
} from './support.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page with the worker at work and waits until it keeps every file.
async function visit(query = '') {
  const session = await openPage(browser, server.origin, query, phone);
  await session.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
    { timeout: patience });
  return session;
}

test('after one visit the page starts with the network off', async () => {
  const native = runNative('12w');
  const session = await visit('?palette=white');
  const { page, context } = session;
  try {
    await waitIdle(page);
    await context.setOffline(true);
    const asked = server.requested.length;
    await page.reload();
    await page.waitForFunction(() => window.hypercube !== undefined);
    await waitIdle(page);
    await typeScript(page, '12w');
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), native.screen), '');
    // None of the program's files came from the server.
    assert.deepEqual(server.requested.slice(asked).filter((p) => p !== '/sw.js'), []);
  } finally {
    await context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
});

test('a new version is taken at the next start, with a notice whole on a phone and its Reload', async () => {
  const session = await visit();
  const { page, context } = session;
  try {
    await waitIdle(page);
    // The site changes: another page, and a worker of another version that keeps it.
    const index = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
    server.replace('/index.html', index.replace('<head>', '<head><meta name="site-version" content="2">'));
    const worker = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
    const changed = worker.replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-2'");
    assert.notEqual(changed, worker);
    server.replace('/sw.js', changed);
    const version = () => page.evaluate(() => document.querySelector('meta[name="site-version"]')?.content ?? '1');

    // The page that runs keeps its version; the new one is fetched and announced.
    await page.reload();
    await page.waitForFunction(() => window.hypercube !== undefined);
    assert.equal(await version(), '1');
    const ready = page.getByRole('status').filter({ hasText: 'A new version of the page is ready' });
    await ready.waitFor();
    const look = await ready.evaluate((e) => {
      const box = e.getBoundingClientRect();
      const status = document.getElementById('status').getBoundingClientRect();
      return { cut: e.scrollWidth - e.clientWidth, left: box.left, right: box.right - innerWidth,
               overStatus: !(box.bottom <= status.top || box.top >= status.bottom || box.right <= status.left || box.left >= status.right) };
    });
    assert.deepEqual(look, { cut: 0, left: look.left >= 0 ? look.left : 'off the screen', right: look.right <= 0 ? look.right : 'off the screen', overStatus: false });

    // Its Reload starts the new version, which says so.
    await ready.getByRole('button', { name: 'Reload' }).tap();
    await page.waitForFunction(() => document.querySelector('meta[name="site-version"]') !== null, null,
      { timeout: patience });
    await page.getByRole('status').filter({ hasText: 'Updated to the new version' }).waitFor();
    await page.waitForFunction(() => window.hypercube !== undefined);
    await waitIdle(page);
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1, caches.join(', '));
    assert.match(caches[0], /-2$/);
  } finally {
    server.restore();
    await context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
});

test('the manifest makes the page installable, with icons drawn from the program\'s own', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hypercube-profile-'));
  const context = await launchProfile(dir, phone);
  try {
    const page = await context.newPage();
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
      { timeout: patience });
    const cdp = await context.newCDPSession(page);
    const { errors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'hypercube.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.name, 'hypercube');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    for (const icon of manifest.icons.filter((i) => i.type === 'image/png')) {
      const picture = decodePng(fs.readFileSync(path.join(siteDir, icon.src)));
      assert.equal(`${picture.width}x${picture.height}`, icon.sizes, icon.src);
      assert.ok(picture.lit.some((p) => p === 1), `${icon.src} is blank`);
    }
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'));
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
