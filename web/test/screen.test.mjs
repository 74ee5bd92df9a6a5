// The page in headless Chromium against the native program with no window: the same keys
// must leave the same screen, pixel for pixel, on every adapter, size and colour, and the page
// loads nothing but its own files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import { assertSameScreen, server, withPage } from './page_session.mjs';
import { decodePng, differences, nativePresenter, pageFiles, patience, phone, programFiles, readCanvasPixels, readPicture, runNative, typeScript, waitIdle } from './support.mjs';

describe('the page shows what the native program shows for the same keys', () => {
  const cases = [
    ['the first picture', '', ''],
    ['rotations in all six planes, both ways, and a reset', '', '1q2w3e4r5t6yZ135Wr'],
    ['a recording and its play back', '', 'x1234Xc'],
    ['a rotation after a play back clears the view', '', 'x12x3c5'],
    ['the about box, open', '', '12v'],
    ['the about box closed by Escape, which does not end the program', '', '12v<Esc>3'],
    ['extended keys: Page Down and Insert act as Q and R', '', '<PgDn><PgDn><Ins><Right>'],
    ['an extended key closes the about box with its 0, and its code rotates', '', '1v<PgDn>'],
    ['F9 plays back as C does', '', 'x123x<F9>'],
    ['Hercules: the 720 x 348 layout', '?adapter=hercules', '13x45xc2v'],
    ['EGA runs the two-colour CGA mode', '?adapter=ega', '12'],
  ];
  for (const [name, query, keys] of cases) {
    test(name, async () => {
      const adapter = new URLSearchParams(query).get('adapter');
      await assertSameScreen(query, keys, adapter ? ['--adapter', adapter] : []);
    });
  }

  test('keys with Shift, Ctrl and Alt give the PC keyboard\'s codes', async () => {
    // Each extended key gives 0, then its code, which the program takes as that character:
    // Shift+F1 84 "T", Shift+F4 87 "W", Shift+F6 89 "Y", Alt+N the scan code 49 "1",
    // Ctrl+Home 119 "w", Ctrl+Right 116 "t". Ctrl+Q (17), Alt+F1 (104 "h"), Ctrl+F1 (94 "^")
    // and Ctrl+B (2) give nothing it acts on, so the browser keeps them, as it keeps Alt+2
    // (121 "y") for its tabs. (Shift+Tab moves the focus: the browser keeps it too.)
    const presses = ['Shift+F1', 'Control+KeyQ', 'Shift+F4', 'Alt+F1', 'Alt+Digit2', 'Shift+F6', 'Control+F1',
                     'Alt+KeyN', 'Control+KeyB', 'Control+Home', 'Control+ArrowRight'];
    const native = runNative('TWY1wt');
    await withPage('', '', async (page) => {
      for (const key of presses) await page.keyboard.press(key);
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });

  test('Alt+Shift+F is the page\'s: full screen, and the program does not see it', async () => {
    const native = runNative('12');
    await withPage('', '1', async (page) => {
      await page.keyboard.press('Alt+Shift+KeyF');
      await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
      await typeScript(page, '2');
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });

  test('a tone before any gesture of the user is silent, not an error', async () => {
    const keys = 'x12345678c';
    const native = runNative(keys, ['--memory', '20000']);
    await withPage('?memory=20000', '', async (page) => {
      // Keys made by the page's own script are no gesture: the browser allows no sound yet.
      await page.evaluate((typed) => {
        for (const key of typed) window.dispatchEvent(new KeyboardEvent('keydown', { key }));
      }, keys);
      await waitIdle(page);
      assert.deepEqual(await page.evaluate(() => window.hypercube.tones), [440]);
      assert.equal(await page.evaluate(() => window.hypercube.audio), 'none');
      assert.equal(differences(await readPicture(page), native.screen), '');
      // The first real key brings the sound.
      await page.keyboard.press('Shift');
      assert.notEqual(await page.evaluate(() => window.hypercube.audio), 'none');
    });
  });

  test('the amber palette draws the same pixels in amber', async () => {
    await assertSameScreen('?palette=amber', '1234', [], [0xff, 0xb0, 0x00]);
  });

  test('a recording that runs out of memory beeps and stops, as natively', async () => {
    const keys = 'x12345678c';
    const native = runNative(keys, ['--memory', '20000']);
    assert.match(native.trace, /tone 440 Hz/);
    await withPage('?memory=20000', keys, async (page) => {
      await waitIdle(page);
      assert.deepEqual(await page.evaluate(() => window.hypercube.tones), [440]);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });
});

describe('the canvas', () => {
  // Phones and a laptop: the canvas has a pixel for each device pixel behind it, and those
  // pixels are the native presenter's for that size, so every line the screen lights is lit.
  const devices = [
    ['a small phone, 320 x 568 at 2', { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2 }, ''],
    ['a large phone, 412 x 915 at 2.625', { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625 },
     '?palette=amber'],
    ['a laptop, 1366 x 768 at 1', { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1 },
     '?adapter=hercules&palette=green'],
  ];
  for (const [name, device, query] of devices) {
    test(`is the native presenter's picture on ${name}`, async () => {
      await withPage(query, '13', async (page) => {
        await waitIdle(page);
        const shown = await readCanvasPixels(page);
        // No scaling by the browser: the canvas is its box in device pixels.
        assert.ok(Math.abs(shown.box[0] - shown.width) < 1 && Math.abs(shown.box[1] - shown.height) < 1,
                  `canvas ${shown.width} x ${shown.height} in a box of ${shown.box}`);
        const { phosphor } = shown;
        const expected = nativePresenter(shown.screen, shown.width, shown.height, phosphor);
        let wrong = 0;
        let first = '';
        for (let i = 0; i < shown.pixels.length; ++i) {
          if (shown.pixels[i] !== expected.pixels[i]) {
            if (!wrong) first = `pixel (${(i >> 2) % shown.width}, ${Math.floor((i >> 2) / shown.width)})`;
            ++wrong;
          }
        }
        assert.equal(wrong, 0, `${wrong} bytes differ from the native presenter's, first at ${first}`);
        // Every lit screen pixel is visibly lit: at least half the phosphor somewhere in its area.
        const { x: px, y: py, w: pw, h: ph } = expected.picture;
        const { width: sw, height: sh, bits } = shown.screen;
        const stride = (sw + 7) >> 3;
        const top = Math.max(...phosphor);
        let dark = 0;
        for (let y = 0; y < sh; ++y) {
          for (let x = 0; x < sw; ++x) {
            if (!((bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1)) continue;
            let best = 0;
            for (let oy = py + Math.floor(y * ph / sh); oy < py + Math.ceil((y + 1) * ph / sh); ++oy) {
              for (let ox = px + Math.floor(x * pw / sw); ox < px + Math.ceil((x + 1) * pw / sw); ++ox) {
                const i = (oy * shown.width + ox) * 4;
                best = Math.max(best, shown.pixels[i], shown.pixels[i + 1], shown.pixels[i + 2]);
              }
            }
            if (best * 2 < top) ++dark;
          }
        }
        assert.equal(dark, 0, 'lit screen pixels that are dark on the canvas');
        assert.ok(Math.abs(pw / ph - 4 / 3) < 0.01, `the picture is ${pw} x ${ph}`);
      }, device);
    });
  }

  test('Alt+Shift+C takes the next palette and Alt+Shift+S the next scaling, as in the window', async () => {
    await withPage('', '12', async (page) => {
      await waitIdle(page);
      const facts = await page.evaluate(() => window.hypercube.facts);
      await page.keyboard.press('Alt+Shift+KeyC');
      await waitIdle(page);
      assert.equal(await page.inputValue('#choice-palette'), facts.palettes[1].name);
      assert.match(page.url(), new RegExp(`palette=${facts.palettes[1].name}`));
      await page.keyboard.press('Alt+Shift+KeyS');
      await waitIdle(page);
      const shown = await readCanvasPixels(page);
      const expected = nativePresenter(shown.screen, shown.width, shown.height, shown.phosphor, facts.scalings[1]);
      assert.ok(shown.pixels.equals(expected.pixels), `the canvas in ${facts.scalings[1]}`);
      const before = nativePresenter(shown.screen, shown.width, shown.height, shown.phosphor, facts.scalings[0]);
      assert.ok(!shown.pixels.equals(before.pixels), 'the scaling changed what is shown');
      // Neither key reached the program.
      assert.equal((await page.evaluate(() => window.hypercube.typed)).length, 2);
    });
  });

  test('follows its box when the window is resized', async () => {
    await withPage('', '12', async (page) => {
      await waitIdle(page);
      await page.setViewportSize({ width: 700, height: 500 });
      await page.waitForFunction(() => {
        const canvas = document.getElementById('screen');
        return Math.abs(canvas.getBoundingClientRect().width * devicePixelRatio - canvas.width) < 1;
      }, null, { timeout: patience });
      const shown = await readCanvasPixels(page);
      const expected = nativePresenter(shown.screen, shown.width, shown.height, [255, 255, 255]);
      assert.ok(shown.pixels.equals(expected.pixels), 'the repainted canvas');
    });
  });

  test('Alt+Shift+P saves the screen as a PNG at its own size, white on black', async () => {
    const native = runNative('12');
    await withPage('?palette=green', '12', async (page) => {
      await waitIdle(page);
      const pictureName = /^hypercube-\d{4}\.png$/;
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+Shift+KeyP')]);
      assert.match(download.suggestedFilename(), pictureName);
      const saved = decodePng(fs.readFileSync(await download.path()));
      assert.equal(differences(saved, native.screen), '', 'the saved PNG');
      // The control bar's button saves the same picture.
      const [byButton] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
      assert.match(byButton.suggestedFilename(), pictureName);
      assert.equal(differences(decodePng(fs.readFileSync(await byButton.path())), native.screen), '',
                   'the PNG of the Screenshot button');
      // The key is the page's own: the program did not see it.
      await waitIdle(page);
      assert.equal(differences(await readPicture(page, [0x33, 0xff, 0x33]), native.screen), '',
                   'the green canvas');
    });
  });
});

test('a play back shows each frame for a thirtieth of a second, counted from its first', async () => {
  const keys = `x${'1'.repeat(12)}xc`;
  const native = runNative(keys);
  await withPage('', keys, async (page) => {
    await waitIdle(page);
    const times = await page.evaluate(() => window.hypercube.playbackTimes);
    assert.ok(times.length >= 12, `${times.length} frames`);
    const early = times.filter((t, i) => t - times[0] < (i * 1000) / 30 - 1);
    assert.deepEqual(early, []);
    assert.equal(differences(await readPicture(page), native.screen), '');
  });
});

test('the page asks the server for its own files only, the program\'s compressed', () => {
  for (const file of programFiles) {
    assert.notEqual(server.encodings[file] ?? 'never asked for', 'identity', file);
  }
  assert.ok(server.requested.length > 0);
  const own = new Set(['/', ...pageFiles]);
  assert.deepEqual(server.requested.filter((p) => !own.has(p)), []);
});
