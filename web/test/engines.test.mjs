// The core of the page in Firefox ESR and WebKitGTK as Debian ships them: it starts, its keys
// make the native program's pictures, a recording plays back frame for frame, its GIF is the
// native --gif byte for byte, and after one visit it starts with the server gone.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { engines } from './engines.mjs';
import {
  differences, nativeReading, pageFiles, readPicture, runNative, siteDir, startServer, typeScript, waitIdle,
} from './support.mjs';

const heldClock = fs.readFileSync(new URL('./held_clock.js', import.meta.url), 'utf8');

// The bytes of the next file the page hands to the browser as a download, kept in the page
// instead of saved (one engine's automation asks where to save).
function catchDownloads(page) {
  return page.evaluate(() => {
    window.caught = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      window.caught.push(blob);
      return make.call(URL, blob);
    };
    HTMLAnchorElement.prototype.click = function () {};
  });
}

async function caughtBytes(page, index) {
  await page.waitForFunction((i) => window.caught.length > i, index);
  const text = await page.evaluate(async (i) => {
    const bytes = new Uint8Array(await window.caught[i].arrayBuffer());
    let s = '';
    for (let k = 0; k < bytes.length; k += 0x8000) s += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
    return btoa(s);
  }, index);
  return Buffer.from(text, 'base64');
}

for (const [name, launch] of Object.entries(engines)) {
  describe(name, () => {
    let engine;
    before(async () => {
      engine = await launch();
    });
    after(async () => {
      await engine?.close();
    });

    // A page of its own origin (no worker or storage of another test) on a fresh server.
    async function withEngine(query, check, prepare) {
      const server = await startServer();
      if (prepare) prepare(server);
      const page = await engine.newPage();
      try {
        await page.goto(`${server.origin}/${query}`);
        await page.waitForFunction(() => window.hypercube !== undefined && window.hypercube.idle());
        await check(page, server);
      } finally {
        await page.close();
        await server.close();
      }
    }

    test('starts, and its keys make the native picture and reading', async () => {
      const keys = '12w3<PgDn>e<Right>5';
      const native = runNative(keys);
      await withEngine('', async (page) => {
        await typeScript(page, keys);
        await waitIdle(page);
        const web = await readPicture(page);
        assert.equal(web.odd, 0, 'pixels neither black nor the phosphor colour');
        assert.equal(differences(web, native.screen), '');
        assert.equal(await page.evaluate(() => document.getElementById('screen').getAttribute('aria-label')),
          nativeReading(keys));
      });
    });

    test('a recording plays back frame for frame, to the native picture', async () => {
      const keys = 'x1234Xc';
      const native = runNative(keys);
      const frames = native.trace.split('\n').filter((line) => / putimage$/.test(line)).length;
      assert.ok(frames >= 4, native.trace);
      await withEngine('', async (page) => {
        await typeScript(page, keys);
        await waitIdle(page);
        assert.equal(await page.evaluate(() => window.hypercube.playbackTimes.length), frames);
        assert.equal(differences(await readPicture(page), native.screen), '');
      });
    });

    // Each key typed when the native run reads it, on a clock the test moves (held_clock.js).
    test('its GIF is the native --gif byte for byte', async () => {
      const keys = ['x', '1', '2', '3', 'X', 'c', '5', 'q'];
      const native = runNative(keys.join(''), [], { gif: true });
      await withEngine('', async (page) => {
        assert.equal(await page.evaluate(() => typeof window.heldClock), 'object', 'the held clock is in');
        await catchDownloads(page);
        const fps = await page.evaluate(() => window.hypercube.facts.playbackFps);
        const at = (steps) => Math.floor((steps * 1000 + Math.floor(fps / 2)) / fps);
        await page.evaluate(() => window.heldClock.hold());
        let now = 0;
        const runTo = async (ms) => {
          await page.evaluate((step) => window.heldClock.runFor(step), ms - now);
          now = ms;
        };
        await page.click('#capture');
        assert.equal(await page.evaluate(() => document.getElementById('capture').getAttribute('aria-pressed')), 'true');
        let steps = 0;
        for (const key of keys) {
          await runTo(at(++steps));
          await page.keyboard.type(key);
          await page.evaluate(() => window.heldClock.runFor(0));
          while (!(await page.evaluate(() => window.hypercube.idle()))) await runTo(at(++steps));
        }
        await runTo(at(steps) + 1000);
        await page.click('#capture');
        const bytes = await caughtBytes(page, 0);
        assert.ok(native.gifBytes.length > 1000);
        assert.equal(bytes.length, native.gifBytes.length, 'the GIF\'s size');
        assert.ok(bytes.equals(native.gifBytes), 'the GIF\'s bytes');
      }, (server) => {
        const index = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
        server.replace('/index.html', index.replace('<head>', `<head><script>${heldClock}</script>`));
      });
    });

    test('after one visit it starts with the server gone', async () => {
      const keys = '12w';
      const native = runNative(keys);
      await withEngine('?palette=white', async (page, server) => {
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
        for (const file of pageFiles) server.fail(file, 'abort');
        const asked = server.requested.length;
        await page.goto(`${server.origin}/?palette=white`);
        await page.waitForFunction(() => window.hypercube !== undefined && window.hypercube.idle());
        await typeScript(page, keys);
        await waitIdle(page);
        assert.equal(differences(await readPicture(page), native.screen), '');
        // None of the program's files came from the server (Firefox asks for the tab's icon
        // itself, past the worker: the icon is not the program's).
        const program = (p) => p !== '/sw.js' && !/^\/icon-/.test(p);
        assert.deepEqual(server.requested.slice(asked).filter(program), []);
      });
    });
  });
}
