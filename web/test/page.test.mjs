// The web page in headless Chromium against the native program with no window: the same
// keys must leave the same screen, pixel for pixel, and the page must load nothing but its
// own files and report no error.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { devices } from 'playwright-core';

import {
  decodeGif, decodePng, desktop, differences, launchBrowser, nativeBinary, nativePresenter, nativeReading, openPage,
  pageFaults, pageFiles, patience, phone, programFiles, readCanvasPixels, readPicture, runNative,
  startServer, typeScript, waitEnded, waitIdle,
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

// Opens the page, types the keys, and hands the idle page to `check`; then makes sure the
// page did nothing it must not.
async function withPage(query, keys, check, device = desktop) {
  const session = await openPage(browser, server.origin, query, device);
  try {
    // Started: waiting for a key, or already ended (a refused query, a failed start).
    await session.page.waitForFunction(
      () => window.hypercube.idle() || window.hypercube.state === 'ended', null, { timeout: patience });
    await typeScript(session.page, keys);
    await check(session.page, session);
  } finally {
    await session.context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
}

async function assertSameScreen(query, keys, nativeArgs = [], phosphor = undefined) {
  const native = runNative(keys, nativeArgs);
  await withPage(query, keys, async (page) => {
    await waitIdle(page);
    const web = await readPicture(page, phosphor);
    assert.equal(web.odd, 0, 'pixels neither black nor the phosphor colour');
    assert.equal(differences(web, native.screen), '');
  });
}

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
    // Shift+F1 84 "T", Shift+F4 87 "W", Alt+2 121 "y", Alt+N the scan code 49 "1",
    // Ctrl+Home 119 "w", Ctrl+Right 116 "t". Ctrl+Q (17), Alt+F1 (104 "h"), Ctrl+F1 (94 "^")
    // and Ctrl+B (2) give nothing it acts on, so the browser keeps them. (Shift+Tab moves the
    // focus: the browser keeps it too.)
    const presses = ['Shift+F1', 'Control+KeyQ', 'Shift+F4', 'Alt+F1', 'Alt+Digit2', 'Control+F1',
                     'Alt+KeyN', 'Control+KeyB', 'Control+Home', 'Control+ArrowRight'];
    const native = runNative('TWy1wt');
    await withPage('', '', async (page) => {
      for (const key of presses) await page.keyboard.press(key);
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });

  test('Alt+Enter is the page\'s: full screen, and the program does not see it', async () => {
    const native = runNative('12');
    await withPage('', '1', async (page) => {
      await page.keyboard.press('Alt+Enter');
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

  test('Ctrl+F6 takes the next palette and Ctrl+F7 the next scaling, as in the window', async () => {
    await withPage('', '12', async (page) => {
      await waitIdle(page);
      const facts = await page.evaluate(() => window.hypercube.facts);
      await page.keyboard.press('Control+F6');
      await waitIdle(page);
      assert.equal(await page.inputValue('#choice-palette'), facts.palettes[1].name);
      assert.match(page.url(), new RegExp(`palette=${facts.palettes[1].name}`));
      await page.keyboard.press('Control+F7');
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

  test('Ctrl+F5 saves the screen as a PNG at its own size, white on black', async () => {
    const native = runNative('12');
    await withPage('?palette=green', '12', async (page) => {
      await waitIdle(page);
      const pictureName = /^hypercube-\d{4}\.png$/;
      const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+F5')]);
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

describe('starts and ends', () => {
  const consoleText = (page) => page.evaluate(() => document.getElementById('console').textContent);
  const statusText = (page) => page.evaluate(() => document.getElementById('status').textContent);

  test('no graphics hardware: the console lines, the wait for Enter, exit code 1', async () => {
    const native = runNative('', ['--adapter', 'none']);
    assert.equal(native.code, 1);
    const [first, second] = native.stdout.trim().split('\n');
    await withPage('?adapter=none', '', async (page) => {
      assert.equal(await consoleText(page), `${first}\n`);
      await typeScript(page, 'ok<BS>?');
      await waitIdle(page);
      assert.equal(await consoleText(page), `${first}\no?`);
      await typeScript(page, '<Enter>');
      await waitEnded(page);
      assert.equal(await consoleText(page), `${first}\no?\n${second}\n`);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 1);
      assert.match(await statusText(page), /ended with exit code 1/);
    });
  });

  test('no graphics hardware on a phone: the pad offers Enter alone, and its tap ends the wait', async () => {
    const native = runNative('', ['--adapter', 'none']);
    const [first, second] = native.stdout.trim().split('\n');
    await withPage('?adapter=none', '', async (page) => {
      await page.waitForFunction(() => window.hypercube.state === 'key');
      const shown = () => page.evaluate(() => [...document.querySelectorAll('#pad button')]
        .filter((b) => getComputedStyle(b).display !== 'none').map((b) => b.getAttribute('aria-label')));
      assert.deepEqual(await shown(), ['Enter: end the line']);
      const box = await page.getByRole('button', { name: 'Enter: end the line' }).boundingBox();
      assert.ok(box.width >= 44 && box.height >= 44, `${box.width} x ${box.height}`);
      await page.getByRole('button', { name: 'Enter: end the line' }).tap();
      await waitEnded(page);
      assert.equal(await consoleText(page), `${first}\n\n${second}\n`);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 1);
      assert.ok(!(await shown()).includes('Enter: end the line'));
    }, phone);
  });

  test('too little memory for the driver: the graphics error, exit code 1', async () => {
    const native = runNative('', ['--memory', '1000']);
    await withPage('?memory=1000', '', async (page) => {
      await waitEnded(page);
      assert.equal(await consoleText(page), native.stdout);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), native.code);
    });
  });

  const badQueries = [
    ['?adapter=mda', ['--adapter', 'mda'], 'adapter'],
    ['?memory=0', ['--memory', '0'], 'memory'],
    ['?memory=lots', ['--memory', 'lots'], 'memory'],
    ['?memory=655361', ['--memory', '655361'], 'memory'],
    ['?keys=12%3C', [], 'keys', '12<'],
    ['?keys=%3CEsc%3E%3Cesc%3E', [], 'keys', '<Esc><esc>'],
  ];
  for (const [query, args, name, keys = ''] of badQueries) {
    test(`${query} is refused with the command line's message and exit code 2`, async () => {
      const native = runNative(keys, args);
      assert.equal(native.code, 2);
      const message = native.stderr.split('\n')[0].replace(`--${name}:`, `${name}:`);
      await withPage(query, '', async (page) => {
        await waitEnded(page);
        assert.equal(await consoleText(page), `${message}\n`);
        assert.equal(await page.evaluate(() => window.hypercube.exitCode), 2);
      });
    });
  }

  // What the command line refuses in its own words, the page refuses in the same way; any
  // bytes of a value give a whole, clean line.
  const eAcute = '%C3%A9'.repeat(200);
  const refusals = [
    ['?memory=1&memory=655360', /^hypercube: memory: given more than once\n$/],
    ['?scale=3&foo=1', /^hypercube: unknown choice "scale" \(the page takes adapter, memory, palette and keys\)\n$/],
    [`?memory=${eAcute}`, new RegExp(`^hypercube: memory: "${'é'.repeat(80)}\\.\\.\\." is not a whole number of bytes\n$`)],
    ['?memory=%00abc', /^hypercube: memory: "%00abc" is not a whole number of bytes\n$/],
    ['?adapter=%1B%5B2J%FF', /^hypercube: adapter: unknown adapter "%1B\[2J%FF" \(/],
  ];
  for (const [query, message] of refusals) {
    test(`${query.slice(0, 40)} is refused with a whole, clean message and exit code 2`, async () => {
      await withPage(query, '', async (page) => {
        await waitEnded(page);
        assert.match(await consoleText(page), message);
        assert.equal(await page.evaluate(() => window.hypercube.exitCode), 2);
      });
    });
  }

  test('an unknown palette is refused with exit code 2', async () => {
    await withPage('?palette=blue', '', async (page) => {
      await waitEnded(page);
      assert.match(await consoleText(page), /^hypercube: palette: "blue"/);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 2);
    });
  });

  test('Escape ends the program: text mode, exit code 0, said on the page', async () => {
    const native = runNative('1<Esc>');
    assert.equal(native.code, 0);
    await withPage('', '1<Esc>', async (page) => {
      await waitEnded(page);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 0);
      assert.match(await statusText(page), /ended with exit code 0/);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).visibility), 'hidden');
    });
  });
});

// Synthetic key presses on the page: for each, whether the page kept it from the browser.
function dispatchKeys(page, presses) {
  return page.evaluate((inits) => inits.map((init) => {
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }), presses.map(([, init]) => init));
}

describe('links', () => {
  test('?keys= types its script first, as --keys does', async () => {
    for (const [query, args] of [['', []], ['&adapter=hercules', ['--adapter', 'hercules']]]) {
      const script = '12w3X1111XC';
      const native = runNative(script, args);
      await withPage(`?keys=${encodeURIComponent(script)}${query}`, '', async (page) => {
        await waitIdle(page);
        assert.equal(differences(await readPicture(page), native.screen), '');
      });
    }
  });

  test('?keys= ending the wait for Enter, as --keys does', async () => {
    const native = runNative('ok<Enter>', ['--adapter', 'none']);
    await withPage('?adapter=none&keys=ok%3CEnter%3E', '', async (page) => {
      await waitEnded(page);
      assert.equal(await page.evaluate(() => document.getElementById('console').textContent),
                   native.stdout.replace(/\n(?=[^\n]*\n$)/, '\nok\n'));
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), native.code);
    });
  });

  test('Copy link: the link reopens to the same canvas, pixel for pixel', async () => {
    // Keys of every kind: a recording, its play back, extended keys (Alt+N is 0 and 49,
    // Shift+F5 0 and 88, Alt+Left-free), the about box closed by an extended key, and
    // characters a script writes by name.
    const presses = ['Shift+F5', 'Digit1', 'Alt+KeyN', 'PageDown', 'KeyX', 'KeyC', 'KeyV',
                     'Insert', 'Alt+Digit2', 'Shift+KeyQ', 'Control+KeyQ', 'Shift+Comma'];
    for (const [query, script] of [['?adapter=hercules&memory=300000&palette=green', '3'], ['', '']]) {
      await withPage(`${query}${query ? '&' : '?'}keys=${script}`, '', async (page) => {
        for (const key of presses) await page.keyboard.press(key);
        await waitIdle(page);
        const before = await readPicture(page, query ? [0x33, 0xff, 0x33] : undefined);
        await page.getByRole('button', { name: 'Copy link' }).click();
        await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
        const link = await page.evaluate(() => navigator.clipboard.readText());
        assert.ok(link.startsWith(server.origin + '/?'), link);
        for (const choice of query.slice(1).split('&').filter(Boolean)) assert.ok(link.includes(choice), link);
        await withPage(link.slice(server.origin.length + 1), '', async (again) => {
          await waitIdle(again);
          const after = await readPicture(again, query ? [0x33, 0xff, 0x33] : undefined);
          assert.equal(differences(after, before), '', link);
        });
      });
    }
  });
});

test('a bad memory value is refused in place: neither used, nor kept, nor in the address bar', async () => {
  await withPage('', '1', async (page) => {
    await waitIdle(page);
    // Every restart asked about is agreed to: only the check can keep the bad value out.
    page.on('dialog', (dialog) => dialog.accept());
    await page.fill('#choice-memory', '9999999');
    await page.press('#choice-memory', 'Enter');
    await page.waitForFunction(() => /Not changed: memory:/.test(document.getElementById('status').textContent));
    assert.equal(await page.evaluate(() => localStorage.getItem('hypercube.choices')), null);
    assert.equal(await page.evaluate(() => new URLSearchParams(location.search).get('memory')), null);
    assert.equal(await page.evaluate(() => document.getElementById('choice-memory').value), '');
    assert.equal(await page.evaluate(() => window.hypercube.runs), 1);
    // A good one is taken and kept.
    await page.fill('#choice-memory', '300000');
    await page.press('#choice-memory', 'Enter');
    await page.waitForFunction(() => window.hypercube.runs === 2);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('hypercube.choices'))).memory, '300000');
  });
});

test('the address bar follows the view: a reload shows the picture it showed', async () => {
  const keys = '12w<Right>x34Xz5';
  const native = runNative(keys);
  await withPage('?palette=green', '', async (page) => {
    await waitIdle(page);
    await typeScript(page, keys);
    await waitIdle(page);
    const before = await readPicture(page, [0x33, 0xff, 0x33]);
    assert.equal(differences(before, native.screen), '');
    await page.waitForFunction(() => new URLSearchParams(location.search).has('keys'), null, { timeout: patience });
    const search = await page.evaluate(() => location.search);
    assert.ok(search.startsWith('?palette=green&keys='), search);
    const length = await page.evaluate(() => history.length);
    await page.reload();
    await waitIdle(page);
    assert.equal(differences(await readPicture(page, [0x33, 0xff, 0x33]), before), '');
    assert.equal(await page.evaluate(() => location.search), search);
    assert.equal(await page.evaluate(() => history.length), length, 'a key pushed a history entry');
  });
});

// Once Esc has ended the run, the address bar and Copy link hold the view without the Esc, so a
// reload starts the program again where it ended rather than end it at once.
test('after Esc ends the run, a reload or the copied link starts it again at the view', async () => {
  // [the query, the keys typed, the view the link holds]
  const cases = [['?palette=green', '12w<Right>x3X<Esc>', '12w<Right>x3X'], ['?keys=3e%3CEsc%3E', '', '3e'],
    ['?keys=x1', '2v<Esc><Esc>', 'x12v<Esc>']];
  for (const [query, keys, view] of cases) {
    const native = runNative(view);
    await withPage(query, keys, async (page) => {
      await waitEnded(page);
      await page.getByRole('button', { name: 'Copy link' }).click();
      await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
      const link = new URL(await page.evaluate(() => navigator.clipboard.readText()));
      assert.equal(link.searchParams.get('keys'), view, link.href);
      await page.waitForFunction((want) => new URLSearchParams(location.search).get('keys') === want, view);
      // Nothing of the first load (its icon) is cut off by the reload.
      await page.waitForLoadState('networkidle');
      await page.reload();
      await page.waitForFunction(() => window.hypercube?.idle() || window.hypercube?.state === 'ended');
      assert.notEqual(await page.evaluate(() => window.hypercube.state), 'ended', 'the reload ended the run again');
      assert.equal(differences(await readPicture(page), native.screen), '', query + keys);
      await withPage(link.search, '', async (again) => {
        await again.waitForFunction(() => window.hypercube.idle() || window.hypercube.state === 'ended');
        assert.notEqual(await again.evaluate(() => window.hypercube.state), 'ended', 'the link ended the run again');
        assert.equal(differences(await readPicture(again), native.screen), '', link.href);
      });
    });
  }
});

test('a start that fails from the kept choices offers to reset them, and the reset runs', async () => {
  const failed = runNative('', ['--memory', '1']);
  assert.notEqual(failed.code, 0);
  const native = runNative('1');
  await withPage('', '', async (page) => {
    await waitIdle(page);
    // A plain visit with a memory kept that the program cannot start with.
    await page.evaluate(() => localStorage.setItem('hypercube.choices', JSON.stringify({ memory: '1' })));
    await page.goto(new URL(page.url()).origin + '/');
    await waitEnded(page);
    assert.equal(await page.evaluate(() => window.hypercube.exitCode), failed.code);
    const reset = page.getByRole('button', { name: 'Reset choices' });
    assert.ok(await reset.isVisible());
    await reset.click();
    await waitIdle(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('hypercube.choices')), null);
    assert.equal(await page.evaluate(() => location.search), '');
    assert.ok(!(await reset.isVisible()));
    await typeScript(page, '1');
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), native.screen), '');
  });
  // The same failure asked for in the address bar is the user's own: nothing to reset.
  await withPage('?memory=1', '', async (page) => {
    await waitEnded(page);
    assert.ok(!(await page.getByRole('button', { name: 'Reset choices' }).isVisible()));
  });
});

test('full screen on a phone is the whole app: picture, a working pad and a button to leave', async () => {
  const native = runNative('12q');
  await withPage('', '', async (page) => {
    await waitIdle(page);
    await page.getByRole('button', { name: 'Full screen' }).tap();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'page');
    for (const key of ['1: turn x-y', '2: turn x-z', 'Q: turn y-x']) {
      await page.getByRole('button', { name: key, exact: true }).tap();
    }
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), native.screen), '');
    const leave = page.getByRole('button', { name: 'Leave full screen' });
    const box = await leave.boundingBox();
    const view = page.viewportSize();
    assert.ok(box.width >= 44 && box.height >= 44 && box.y >= 0 && box.y + box.height <= view.height, JSON.stringify(box));
    await leave.tap();
    await page.waitForFunction(() => document.fullscreenElement === null);
  }, phone);
});

describe('a screen reader', () => {
  const cases = [
    ['the first picture', '', ''],
    ['a recording under way', '', 'x12'],
    ['the about box', '', '1v'],
    ['a play back done', '', 'x12xc'],
    ['Hercules', '?adapter=hercules', 'x3'],
    ['the about box, Hercules', '?adapter=hercules', '1v'],
  ];
  for (const [name, query, keys] of cases) {
    test(`is told the picture and its texts as the native program reads them: ${name}`, async () => {
      const expected = nativeReading(keys, new URLSearchParams(query).get('adapter') || 'vga');
      assert.match(expected, /: Esc, End Program!, .*Rotation keys/);
      await withPage(query, keys, async (page) => {
        await waitIdle(page);
        const picture = page.getByRole('img', { name: expected, exact: true });
        assert.equal(await picture.count(), 1, `no picture named "${expected}"`);
        assert.equal(await picture.evaluate((e) => e.id), 'screen');
      });
    });
  }

  // The counter of the native program after the same keys.
  const counterAfter = (keys) => nativeReading(keys).match(/Frame # \d+ \(\d+ left\)/)[0];

  test('hears the counter when a recording starts, then at most once a second, the latest last', async () => {
    const held = '1'.repeat(30);
    await withPage('', 'x', async (page) => {
      await waitIdle(page);
      const news = page.locator('#screen-news');
      assert.equal(await news.getAttribute('aria-live'), 'polite');
      const first = `${counterAfter('x')}, Stop Record`;
      await page.waitForFunction((text) => document.getElementById('screen-news').textContent === text, first);
      await typeScript(page, held);
      await waitIdle(page);
      const last = counterAfter(`x${held}`);
      await page.waitForFunction((text) => document.getElementById('screen-news').textContent === text, last);
      const said = await page.evaluate(() => window.hypercube.announced);
      assert.equal(said[0].text, first);
      assert.equal(said.at(-1).text, last);
      const rushed = said.slice(1).filter((s, i) => s.at - said[i].at < 999);
      assert.deepEqual(rushed, [], 'announcements closer than a second');
      assert.ok(said.every((s) => /^Frame # \d+ \(\d+ left\)(, Stop Record)?$/.test(s.text)), JSON.stringify(said));
    });
  });
});

describe('axe finds nothing to fix, best practices included', () => {
  const axe = fs.readFileSync(new URL('../node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
  const shapes = [['a desktop', desktop, ''], ['a phone', phone, ''], ['a phone waiting for Enter', phone, '?adapter=none'],
    ['a phone on its side', (({ defaultBrowserType, ...d }) => d)(devices['Pixel 7 landscape']), ''],
    ['a phone with the guide open', phone, '', (page) => page.tap('#guide-open')],
    ['a desktop with the guide open', desktop, '', (page) => page.click('#guide-open')]];
  for (const [name, device, query, prepare] of shapes) {
    test(`on ${name}`, async () => {
      await withPage(query, '12', async (page) => {
        if (prepare) {
          await prepare(page);
          assert.equal(await page.evaluate(() => document.getElementById('guide').open), true);
        }
        await page.addScriptTag({ content: axe });
        const violations = await page.evaluate(async () => (await window.axe.run(document, {
          runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
        })).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
        assert.deepEqual(violations, []);
      }, device);
    });
  }
});

describe('a layout for every shape of phone', () => {
  for (const name of ['Pixel 7', 'Pixel 7 landscape', 'iPhone 13', 'iPhone 13 landscape', 'iPhone SE']) {
    test(`${name}: the picture large, nothing sideways, every control a finger's size`, async () => {
      const { defaultBrowserType, ...device } = devices[name];
      assert.ok(defaultBrowserType);
      await withPage('', '1', async (page) => {
        await waitIdle(page);
        const look = await page.evaluate(() => {
          const picture = document.getElementById('screen').getBoundingClientRect();
          const pad = document.getElementById('pad').getBoundingClientRect();
          const controls = [...document.querySelectorAll('button, select, input')]
            .filter((e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0)
            .map((e) => ({ what: e.id || e.textContent.trim(), box: e.getBoundingClientRect() }));
          return {
            width: innerWidth, height: innerHeight, picture: { width: picture.width, height: picture.height },
            beside: pad.left >= picture.right - 1 && pad.top < picture.bottom,
            sideways: document.documentElement.scrollWidth - innerWidth,
            small: controls.filter((c) => c.box.width < 44 || c.box.height < 44)
              .map((c) => `${c.what} ${Math.round(c.box.width)}x${Math.round(c.box.height)}`),
          };
        });
        assert.equal(look.sideways, 0, 'overflows sideways');
        assert.deepEqual(look.small, []);
        if (look.width > look.height) {
          assert.ok(look.picture.height >= 0.6 * look.height, `picture ${look.picture.height} of ${look.height}`);
          assert.ok(look.beside, 'the pad stands beside the picture');
        } else {
          assert.ok(look.picture.width >= 0.99 * look.width, `picture ${look.picture.width} of ${look.width}`);
        }
        assert.equal(differences(await readPicture(page), runNative('1').screen), '');
      }, device);
    });
  }
});

describe('a failed load', () => {
  for (const file of ['/hypercube.wasm', '/hypercube.js']) {
    test(`of ${file.slice(1)} says what failed, and Retry starts the program once it comes`, async () => {
      const native = runNative('');
      server.fail(file, 'abort');
      const session = await openPage(browser, server.origin, '', phone, { started: false }).catch((error) => {
        server.fail(file);
        throw error;
      });
      const { page, context } = session;
      try {
        const retry = page.getByRole('button', { name: 'Retry' });
        await retry.waitFor();
        const said = await page.evaluate(() => document.getElementById('status').textContent);
        assert.match(said, new RegExp(`could not be loaded: ${file.slice(1).replace('.', '\\.')}`));
        const box = await retry.boundingBox();
        assert.ok(box.width >= 44 && box.height >= 44, `${box.width} x ${box.height}`);
        server.fail(file);
        await retry.tap();
        await page.waitForFunction(() => window.hypercube !== undefined);
        await waitIdle(page);
        assert.equal(differences(await readPicture(page), native.screen), '');
      } finally {
        server.fail(file);
        await context.close();
      }
    });
  }
});

describe('drag to turn', () => {
  // Touches on the picture through the browser's own input, as a finger makes them.
  const touching = async (page, session, steps) => {
    const cdp = await session.context.newCDPSession(page);
    for (const [type, points] of steps) await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  };
  const picture = (page) => page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, step: box.width / 24 };
  });
  const typedText = (page) => page.evaluate(() => String.fromCharCode(...window.hypercube.typed.map((k) => k & 0xff)));
  const watchLights = (page) => page.evaluate(() => {
    window.lit = [];
    new MutationObserver((changes) => changes.forEach((c) => {
      if (c.target.classList.contains('lit')) window.lit.push(c.target.dataset.key);
    })).observe(document.getElementById('pad'), { subtree: true, attributes: true, attributeFilter: ['class'] });
  });

  test('a drag types the keys that follow the finger, and the pad lights them; a tap types none', async () => {
    const native = runNative('wwwww333');
    await withPage('', '', async (page, session) => {
      await waitIdle(page);
      await watchLights(page);
      const p = await picture(page);
      // A tap, however still or shaky, turns nothing.
      await touching(page, session, [['touchStart', [p]], ['touchMove', [{ x: p.x + 3, y: p.y + 2 }]], ['touchEnd', []]]);
      await waitIdle(page);
      assert.equal(await typedText(page), '');
      // Right by five and a half steps, then down by three and a half.
      const path = [['touchStart', [p]]];
      for (let i = 1; i <= 11; ++i) path.push(['touchMove', [{ x: p.x + (i * p.step) / 2, y: p.y }]]);
      for (let i = 1; i <= 7; ++i) path.push(['touchMove', [{ x: p.x + 5.5 * p.step, y: p.y + (i * p.step) / 2 }]]);
      path.push(['touchEnd', []]);
      await touching(page, session, path);
      await waitIdle(page);
      assert.equal(await typedText(page), 'wwwww333');
      assert.equal(differences(await readPicture(page), native.screen), '');
      assert.deepEqual([...new Set(await page.evaluate(() => window.lit))].sort(), ['3', 'w']);
      // The guide says so, from the same table.
      const guide = await page.evaluate(() => document.getElementById('drag-guide').textContent);
      assert.match(guide, /right W, left 2, down 3, up E; with two fingers, or Shift and the mouse, right R, left 4, down 5, up T/);
    }, phone);
  });

  test('two fingers turn against the fourth axis; Shift with the mouse too', async () => {
    await withPage('', '', async (page, session) => {
      await waitIdle(page);
      const p = await picture(page);
      const other = { x: p.x, y: p.y + 30 };
      await touching(page, session, [
        ['touchStart', [p]], ['touchStart', [p, other]],
        ['touchMove', [{ x: p.x + 1.5 * p.step, y: p.y }, other]],
        ['touchMove', [{ x: p.x + 3.5 * p.step, y: p.y }, other]],
        ['touchEnd', []]]);
      await waitIdle(page);
      assert.equal(await typedText(page), 'rrr');
      assert.equal(differences(await readPicture(page), runNative('rrr').screen), '');
    }, phone);
    await withPage('', '', async (page) => {
      await waitIdle(page);
      const p = await picture(page);
      await page.keyboard.down('Shift');
      await page.mouse.move(p.x, p.y);
      await page.mouse.down();
      await page.mouse.move(p.x - 0.5 * p.step, p.y, { steps: 2 });
      await page.mouse.move(p.x - 1.5 * p.step, p.y, { steps: 2 });
      await page.mouse.up();
      await page.keyboard.up('Shift');
      await waitIdle(page);
      assert.equal(await typedText(page), '4');
      assert.equal(differences(await readPicture(page), runNative('4').screen), '');
    });
  });
});

describe('links that stay short and true', () => {
  const amber = [0xff, 0xb0, 0x00];
  const copied = async (page) => {
    await page.getByRole('button', { name: 'Copy link' }).click();
    await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
    return page.evaluate(() => navigator.clipboard.readText());
  };

  test('Copy link keeps a colour changed in place', async () => {
    const native = runNative('12');
    await withPage('?palette=white', '12', async (page) => {
      await waitIdle(page);
      await page.selectOption('#choice-palette', 'amber');
      const link = await copied(page);
      assert.equal(new URL(link).searchParams.get('palette'), 'amber', link);
      await withPage(link.slice(server.origin.length + 1), '', async (again) => {
        await waitIdle(again);
        assert.equal(differences(await readPicture(again, amber), native.screen), '', link);
      });
    });
  });

  test('a thousand presses of one key make a link under 100 characters that reopens the view', async () => {
    const native = runNative(`x${'1'.repeat(1000)}`);
    await withPage('', '', async (page) => {
      await page.keyboard.type('x');
      for (let i = 0; i < 1000; ++i) await page.keyboard.press('Digit1');
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
      const link = await copied(page);
      assert.ok(link.length - server.origin.length < 100, `${link.length} characters: ${link}`);
      await withPage(link.slice(server.origin.length + 1), '', async (again) => {
        await waitIdle(again);
        assert.equal(differences(await readPicture(again), native.screen), '', link);
      });
    });
  });

  test('a link over 8000 characters is refused before it is copied, with a message', async () => {
    await withPage(`?keys=${'12'.repeat(4100)}`, '', async (page) => {
      await waitIdle(page);
      await page.evaluate(() => navigator.clipboard.writeText('before'));
      await page.getByRole('button', { name: 'Copy link' }).click();
      await page.waitForFunction(() => /No link copied/.test(document.getElementById('status').textContent));
      const said = await page.evaluate(() => document.getElementById('status').textContent);
      assert.match(said, /over the 8000/);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'before');
    });
  });
});

// A run of equal pictures counted once: a long frame may be written as several.
const distinct = (pictures) => pictures.filter((p, i) => i === 0 || differences(p, pictures[i - 1]) !== '');

test('a GIF capture shows the pictures of the native --gif, in order', async () => {
  const keys = 'x1234Xc3v<Esc>4';
  const native = runNative(keys, [], { gif: true });
  assert.ok(native.gif.length > 5);
  await withPage('', '', async (page) => {
    await waitIdle(page);
    await page.getByRole('button', { name: 'Record GIF' }).click();
    assert.equal(await page.getAttribute('#capture', 'aria-pressed'), 'true');
    // One key at a time, each picture on show long enough for a GIF to keep it.
    for (const part of keys.match(/<[^>]+>|./g)) {
      await typeScript(page, part);
      if (part === 'c') {
        // A busy page during the play back: its frames come late, and the GIF keeps them all.
        await page.evaluate(() => { const until = performance.now() + 80; while (performance.now() < until); });
      }
      await waitIdle(page);
      await page.waitForTimeout(60);
    }
    const [download] = await Promise.all([page.waitForEvent('download'),
      page.getByRole('button', { name: 'Stop GIF' }).click()]);
    assert.match(download.suggestedFilename(), /^hypercube-\d{4}\.gif$/);
    const bytes = fs.readFileSync(await download.path());
    const web = distinct(decodeGif(bytes));
    const expected = distinct(native.gif);
    assert.equal(web.length, expected.length, 'pictures in the GIF');
    web.forEach((picture, i) => assert.equal(differences(picture, expected[i]), '', `picture ${i + 1}`));
    // Chromium's own decoder takes it as an animation.
    const frames = await page.evaluate(async (data) => {
      const decoder = new ImageDecoder({ data: new Uint8Array(data), type: 'image/gif' });
      await decoder.tracks.ready;
      return decoder.tracks.selectedTrack.frameCount;
    }, [...bytes]);
    assert.ok(frames >= web.length, `${frames} frames`);
  });
});

// The page's controls come from the module's facts, which come from the same C++ as the native
// program's: a default changed there changes the page.
test('the controls show the program\'s own choices, limits and keys', async () => {
  const help = spawnSync(nativeBinary, ['--help'], { encoding: 'utf8' }).stdout;
  const native = {
    memory: help.match(/--memory BYTES .* (\d+) to (\d+) \(default (\d+)\)/).slice(1).map(Number),
    fps: Number(help.match(/--playback-fps .*\(default (\d+)\)/)[1]),
    adapter: help.match(/--adapter NAME .*: (\w+) \(default\)/)[1],
    palettes: help.match(/--palette COLOUR:\{([^}]*)\}/)[1].split(','),
  };
  await withPage('', '', async (page) => {
    await waitIdle(page);
    const facts = await page.evaluate(() => window.hypercube.facts);
    assert.deepEqual([facts.memory.min, facts.memory.max, facts.memory.default], native.memory);
    assert.equal(facts.playbackFps, native.fps);
    assert.equal(facts.defaultAdapter, native.adapter);
    assert.deepEqual(facts.palettes.map((p) => p.name), native.palettes);
    const shown = await page.evaluate(() => {
      const options = (id) => [...document.getElementById(id).options].map((o) => [o.value, o.text]);
      const memory = document.getElementById('choice-memory');
      return {
        palettes: options('choice-palette'), adapters: options('choice-adapter'),
        palette: document.getElementById('choice-palette').value,
        adapter: document.getElementById('choice-adapter').value,
        memory: [memory.min, memory.max, memory.placeholder].map(Number),
        // The console's Enter is the page's own, not the program's.
        pad: [...document.querySelectorAll('#pad button:not(.line-key)')].map((b) => ({
          key: b.dataset.key, cap: b.querySelector('b').textContent,
          label: getComputedStyle(b.querySelector('small'), '::after').content.replace(/^"|"$/g, ''),
          name: b.getAttribute('aria-label'), repeat: b.hasAttribute('data-repeat'),
        })),
        fps: document.querySelector('[data-fact="playbackFps"]').textContent,
        turn: document.getElementById('turn-guide').textContent,
        status: document.getElementById('status').textContent,
      };
    });
    assert.deepEqual(shown.palettes, facts.palettes.map((p) => [p.name, p.name]));
    assert.deepEqual(shown.adapters, facts.adapters.map((a) => [a.name, a.label]));
    assert.equal(shown.palette, native.palettes[0]);
    assert.equal(shown.adapter, native.adapter);
    assert.deepEqual(shown.memory, native.memory);
    // Each read out as it is seen, its key first.
    assert.deepEqual(shown.pad, facts.pad.map((k) => ({ ...k, name: `${k.cap}: ${k.name}` })));
    assert.equal(shown.fps, String(native.fps));
    assert.equal(facts.turnDegrees, 360 / facts.turnSteps);
    assert.equal(shown.turn, `Each press turns by ${360 / facts.turnSteps} degrees; ${facts.turnSteps} make a whole turn.`);
    assert.equal(shown.status, `Running. ${facts.hint}.`);
    // The pad's keys are the program's: each rotation key turns as the native program does.
    const rotations = facts.pad.filter((k) => k.repeat).map((k) => k.key).join('');
    assert.equal(rotations.length, 12);
    await page.getByRole('button', { name: 'Keys' }).click();
    for (const key of facts.pad.filter((k) => k.repeat)) {
      await page.click(`#pad button[data-key="${key.key}"]`, { delay: 0 });
    }
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), runNative(rotations).screen), '');
  });
});

// The guide's step is the program's: that many presses of a key make a whole turn, one fewer
// does not.
test('as many presses as the guide says make a whole turn', async () => {
  await withPage('', '', async (page) => {
    await waitIdle(page);
    const steps = await page.evaluate(() => window.hypercube.facts.turnSteps);
    const first = await readPicture(page);
    await typeScript(page, '4'.repeat(steps - 1));
    await waitIdle(page);
    assert.notEqual(differences(await readPicture(page), first), '', `${steps - 1} presses`);
    await typeScript(page, '4');
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), first), '', `${steps} presses`);
  });
});

// The native run reads a key, and shows a play back frame, every frame time of virtual time,
// and ends a second after its last picture. The page is given the same times by a clock the test
// moves: each key pressed when the native run reads it. Its files are then the native ones.
test('the page\'s GIF is the native --gif byte for byte, its PNG the native --screenshot', async () => {
  // The play back starts with the sixth key read, on a whole millisecond of the frame clock.
  const keys = ['x', '1', '2', '3', 'X', 'c', '5', 'q'];
  const native = runNative(keys.join(''), [], { gif: true });
  const session = await openPage(browser, server.origin, '', desktop, { clock: true });
  const { page } = session;
  try {
    await waitIdle(page);
    const fps = await page.evaluate(() => window.hypercube.facts.playbackFps);
    assert.equal((6 * 1000) % fps, 0, 'the play back starts on a whole millisecond');
    const at = (steps) => Math.floor((steps * 1000 + Math.floor(fps / 2)) / fps);
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const start = await page.evaluate(() => performance.now());
    let now = 0;
    const runTo = async (ms) => {
      await page.clock.runFor(ms - now);
      now = ms;
    };
    await page.getByRole('button', { name: 'Record GIF' }).click();
    let steps = 0;
    for (const key of keys) {
      await runTo(at(++steps));
      await page.keyboard.type(key);
      await page.clock.runFor(0);
      // A play back takes a frame time a frame.
      while (!(await page.evaluate(() => window.hypercube.idle()))) await runTo(at(++steps));
    }
    assert.equal(await page.evaluate(() => performance.now()) - start, at(steps));
    const [shot] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+F5')]);
    assert.match(shot.suggestedFilename(), /^hypercube-\d{4}\.png$/);
    assert.equal(differences(decodePng(fs.readFileSync(await shot.path())), native.screen), '');
    await runTo(at(steps) + 1000);
    const [gif] = await Promise.all([page.waitForEvent('download'),
      page.getByRole('button', { name: 'Stop GIF' }).click()]);
    assert.match(gif.suggestedFilename(), /^hypercube-\d{4}\.gif$/);
    const bytes = fs.readFileSync(await gif.path());
    assert.ok(native.gif.length > keys.length, `${native.gif.length} native frames`);
    assert.equal(bytes.length, native.gifBytes.length, 'the GIF\'s size');
    const delays = (gifBytes) => {
      const found = [];
      for (let i = 0; i + 5 < gifBytes.length; ++i) {
        if (gifBytes[i] === 0x21 && gifBytes[i + 1] === 0xf9 && gifBytes[i + 2] === 4) found.push(gifBytes[i + 4] | (gifBytes[i + 5] << 8));
      }
      return found.join(' ');
    };
    assert.equal(delays(bytes), delays(native.gifBytes), 'the frames\' delays');
    const pictures = decodeGif(bytes);
    const differing = pictures.map((p, i) => differences(p, native.gif[i])).map((d, i) => d && `frame ${i}: ${d}`)
      .filter(Boolean);
    assert.deepEqual(differing, [], 'the GIF\'s pictures');
    assert.ok(bytes.equals(native.gifBytes), 'the GIF\'s bytes');
  } finally {
    await session.context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
});

test('a GIF keeps no frame shorter than two hundredths: quicker pictures are merged', async () => {
  await withPage('', '', async (page) => {
    await waitIdle(page);
    await page.keyboard.press('Control+Alt+F5');
    await typeScript(page, '1111111111');
    await waitIdle(page);
    await page.waitForTimeout(100);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+Shift+F5')]);
    const bytes = fs.readFileSync(await download.path());
    // The delays of the graphic control blocks, in hundredths.
    const delays = [];
    for (let i = 0; i + 5 < bytes.length; ++i) {
      if (bytes[i] === 0x21 && bytes[i + 1] === 0xf9 && bytes[i + 2] === 4) delays.push(bytes[i + 4] | (bytes[i + 5] << 8));
    }
    assert.ok(delays.length >= 1);
    assert.deepEqual(delays.filter((d) => d < 2), []);
    assert.equal(differences(decodeGif(bytes).at(-1), runNative('1111111111').screen), '');
  });
});

test('a machine choice made during a play back restarts at once, the link\'s keys typed again', async () => {
  const hercules = runNative(`x${'1'.repeat(90)}x`, ['--adapter', 'hercules']);
  await withPage(`?keys=x${'1'.repeat(90)}x`, '', async (page) => {
    await waitIdle(page);
    await typeScript(page, 'c');
    await page.waitForFunction(() => window.hypercube.playbackTimes.length > 5);
    page.once('dialog', (dialog) => dialog.accept());
    await page.selectOption('#choice-adapter', 'hercules');
    await page.waitForFunction(() => window.hypercube.runs === 2);
    await waitIdle(page);
    // Well before the 3 s the play back had left.
    assert.ok((await page.evaluate(() => window.hypercube.playbackTimes.length)) < 60);
    assert.equal(differences(await readPicture(page), hercules.screen), '');
  });
});

test('the Full screen button shows the screen alone, and again leaves it', async () => {
  await withPage('', '', async (page) => {
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
  });
});

describe('the guide', () => {
  // Where everything stands: the picture's box, the guide's, and what overflows.
  const look = (page) => page.evaluate(() => {
    const guide = document.getElementById('guide');
    const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
    // Scrolled to its end inside itself, the guide's last line is in its box.
    guide.scrollTop = guide.scrollHeight;
    const last = guide.lastElementChild.getBoundingClientRect();
    const shown = guide.getBoundingClientRect();
    const seen = last.bottom <= shown.bottom + 1;
    guide.scrollTop = 0;
    return {
      open: guide.open, picture: box(document.getElementById('screen')), guide: box(guide),
      view: { w: innerWidth, h: innerHeight }, lastSeen: seen,
      sideways: document.documentElement.scrollWidth - innerWidth, inside: guide.scrollWidth - guide.clientWidth,
      focus: guide.contains(document.activeElement) ? 'guide' : document.activeElement?.id,
      text: guide.textContent,
    };
  });
  // Waiting for a key again, or ended by one that got through.
  const settled = (page) => page.waitForFunction(() => window.hypercube.idle() || window.hypercube.state === 'ended');
  const running = (page) => page.evaluate(() => [window.hypercube.state !== 'ended', window.hypercube.typed.length]);

  const shapes = ['iPhone 13', 'iPhone 13 landscape', 'Pixel 7', 'Pixel 7 landscape', 'iPhone SE']
    .map((name) => [name, (({ defaultBrowserType, ...d }) => d)(devices[name])])
    .concat([['a desktop', desktop], ['a laptop', { viewport: { width: 1366, height: 768 } }]]);
  for (const [name, device] of shapes) {
    test(`on ${name}: over the page, the picture untouched, inside the screen; Esc and a tap outside close it`, async () => {
      await withPage('', '1', async (page) => {
        await waitIdle(page);
        // Where the guide's button is in view, as the user sees it before pressing it.
        await page.locator('#guide-open').scrollIntoViewIfNeeded();
        const closed = await look(page);
        assert.equal(closed.open, false);
        const press = (selector) => (device.hasTouch ? page.tap(selector) : page.click(selector));
        await press('#guide-open');
        const opened = await look(page);
        assert.equal(opened.open, true);
        assert.equal(opened.focus, 'guide', 'the focus is not in the guide');
        assert.deepEqual(opened.picture, closed.picture, 'the picture moved or changed size');
        const { guide, view } = opened;
        assert.ok(guide.x >= 0 && guide.y >= 0 && guide.x + guide.w <= view.w + 0.5 && guide.y + guide.h <= view.h + 0.5,
                  `the guide ${JSON.stringify(guide)} in ${JSON.stringify(view)}`);
        assert.ok(opened.lastSeen, 'the end of the guide cannot be scrolled to');
        assert.equal(opened.sideways, 0, 'the page overflows sideways');
        assert.equal(opened.inside, 0, 'the guide overflows sideways');
        for (const words of ['16 corners', '32 edges', 'x-t plane', 'Copy link']) assert.ok(opened.text.includes(words), words);
        // Esc closes the guide and never reaches the program as its end key.
        const before = await running(page);
        await page.keyboard.press('Escape');
        const after = await look(page);
        assert.equal(after.open, false);
        assert.equal(after.focus, 'guide-open', 'the focus did not come back');
        assert.deepEqual(after.picture, closed.picture);
        await settled(page);
        assert.deepEqual(await running(page), before, 'Esc reached the program');
        // A tap beside the guide closes it too; one on it does not.
        await press('#guide-open');
        const box = (await look(page)).guide;
        const tap = (x, y) => (device.hasTouch ? page.touchscreen.tap(x, y) : page.mouse.click(x, y));
        await tap(box.x + box.w / 2, box.y + Math.min(box.h / 2, 20));
        assert.equal((await look(page)).open, true, 'a tap on the guide closed it');
        const [x, y] = box.y >= 8 ? [view.w / 2, box.y / 2] : [box.x / 2, view.h / 2];
        await tap(x, y);
        const tapped = await look(page);
        assert.equal(tapped.open, false, `a tap at ${x}, ${y} beside ${JSON.stringify(box)}`);
        assert.equal(tapped.focus, 'guide-open');
        await settled(page);
        assert.deepEqual(await running(page), before);
        assert.equal(differences(await readPicture(page), runNative('1').screen), '');
      }, device);
    });
  }
});

// After any control of the bar is used, by the mouse or from the keyboard, the next key is the
// program's: it turns the figure as the same keys turn it natively.
describe('after a control is used, the next key reaches the program', () => {
  // Presses 1 and checks the program took it, on the machine the address bar names.
  const nextKeyTurns = async (page, how) => {
    await waitIdle(page);
    const before = await page.evaluate(() => window.hypercube.typed.length);
    await page.keyboard.press('Digit1');
    await page.waitForFunction(() => window.hypercube.idle() || window.hypercube.state === 'ended');
    const typed = await page.evaluate(() => window.hypercube.typed);
    assert.equal(typed.length, before + 1, `${how}: the key did not reach the program`);
    const query = new URLSearchParams(new URL(page.url()).search);
    const args = ['adapter', 'memory'].flatMap((name) => (query.has(name) ? [`--${name}`, query.get(name)] : []));
    const native = runNative(String.fromCharCode(...typed.map((k) => k & 0xff)), args);
    assert.equal(differences(await readPicture(page), native.screen), '', how);
  };
  const click = (selector) => (page) => page.click(selector);
  const enter = (selector) => async (page) => {
    await page.focus(selector);
    await page.keyboard.press('Enter');
  };
  const downloads = (use) => async (page) => {
    await Promise.all([page.waitForEvent('download'), use(page)]);
  };
  const copied = (use) => async (page) => {
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await use(page);
    await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
  };
  const twice = (use) => async (page) => {
    await use(page);
    await use(page);
  };
  const guideOpen = (page) => page.evaluate(() => document.getElementById('guide').open);
  const guide = (open, close) => async (page) => {
    await open(page);
    assert.equal(await guideOpen(page), true);
    await close(page);
    assert.equal(await guideOpen(page), false);
  };
  const escape = (page) => page.keyboard.press('Escape');
  const outside = (page) => page.mouse.click(4, 4);
  const agreed = (use) => async (page) => {
    page.once('dialog', (dialog) => dialog.accept());
    const runs = await page.evaluate(() => window.hypercube.runs);
    await use(page);
    await page.waitForFunction((n) => window.hypercube.runs === n + 1, runs);
  };
  // A choice chosen with the mouse, or by the arrow keys from the keyboard.
  const choose = (selector, value) => async (page) => {
    await page.click(selector);
    await page.selectOption(selector, value);
  };
  const arrow = (selector) => async (page) => {
    await page.focus(selector);
    await page.keyboard.press('ArrowDown');
  };
  // A choice or a field opened and left with a key.
  const leave = (selector, key, typed = '') => async (page) => {
    await page.click(selector);
    await page.keyboard.type(typed);
    await page.keyboard.press(key);
  };
  const memory = (value, commit) => async (page) => {
    await page.click('#choice-memory');
    await page.keyboard.type(value);
    await commit(page);
  };
  const ended = async (page) => {
    await page.keyboard.press('Escape');
    await waitEnded(page);
  };

  // [the control, [how it is used, what does it]...], each use then a key.
  const controls = [
    ['Keys', [['clicked', click('#pad-toggle')], ['with Enter', enter('#pad-toggle')],
      ['with Space', async (page) => { await page.focus('#pad-toggle'); await page.keyboard.press('Space'); }]]],
    ['Screenshot', [['clicked', downloads(click('#screenshot'))], ['with Enter', downloads(enter('#screenshot'))]]],
    ['Record GIF', [['clicked twice', downloads(twice(click('#capture')))],
      ['with Enter twice', downloads(twice(enter('#capture')))]]],
    ['Copy link', [['clicked', copied(click('#copy-link'))], ['with Enter', copied(enter('#copy-link'))]]],
    ['Full screen', [['clicked', async (page) => {
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null);
    }], ['with Enter', async (page) => {
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => document.fullscreenElement === null);
      await enter('#fullscreen')(page);
      await page.waitForFunction(() => document.fullscreenElement !== null);
    }]]],
    ['the guide', [['opened and closed by clicks', guide(click('#guide-open'), click('#guide-close'))],
      ['opened with Enter, closed with Esc', guide(enter('#guide-open'), escape)],
      ['opened with Enter, closed with Enter on Close', guide(enter('#guide-open'), (page) => page.keyboard.press('Enter'))],
      ['opened by a click, closed by a click beside it', guide(click('#guide-open'), outside)]]],
    ['Colour', [['chosen with the mouse', choose('#choice-palette', 'amber')], ['chosen with the arrows', arrow('#choice-palette')],
      ['opened and left with Esc', leave('#choice-palette', 'Escape')], ['opened and shut by a second click', twice(click('#choice-palette'))]]],
    ['Adapter', [['chosen with the mouse', agreed(choose('#choice-adapter', 'hercules'))],
      ['chosen with the arrows', agreed(async (page) => {
        await page.focus('#choice-adapter');
        await page.keyboard.press('ArrowUp');
      })],
      ['opened and left with Esc', leave('#choice-adapter', 'Escape')]]],
    ['Memory', [['typed and left by a click', agreed(memory('300000', (page) => page.click('#status')))],
      ['typed and ended with Enter', agreed(memory('<BS>', async (page) => {
        await page.fill('#choice-memory', '');
        await page.keyboard.type('400000');
        await page.keyboard.press('Enter');
      }))],
      ['typed and left with Esc', leave('#choice-memory', 'Escape', '12')]]],
    ['Run again', [['clicked', async (page) => { await ended(page); await page.click('#again'); }],
      ['with Enter', async (page) => { await ended(page); await enter('#again')(page); }]]],
  ];
  for (const [name, uses] of controls) {
    test(name, async () => {
      await withPage('', '', async (page) => {
        for (const [how, use] of uses) {
          await waitIdle(page);
          await use(page);
          await nextKeyTurns(page, `${name} ${how}`);
        }
      });
    });
  }

  test('Reset choices', async () => {
    for (const use of [click('#reset-choices'), enter('#reset-choices')]) {
      await withPage('', '', async (page) => {
        await waitIdle(page);
        await page.evaluate(() => localStorage.setItem('hypercube.choices', JSON.stringify({ memory: '1' })));
        await page.goto(new URL(page.url()).origin + '/');
        await waitEnded(page);
        await use(page);
        await nextKeyTurns(page, 'Reset choices');
      });
    }
  });
});

describe('the control bar', () => {
  test('a choice leaves the rest of the query as written, a link\'s odd bytes too', async () => {
    // Ctrl+PgUp is 0 and 132, written as the byte 0 and the byte 132.
    await withPage('?keys=1%00%84&adapter=ega', '', async (page) => {
      await waitIdle(page);
      await page.selectOption('#choice-palette', 'green');
      assert.equal(await page.evaluate(() => window.location.search), '?keys=1%00%84&adapter=ega&palette=green');
    });
  });

  const query = (page, name) => page.evaluate((n) => new URLSearchParams(window.location.search).get(n), name);

  test('a colour applies in place; a machine choice restarts after asking; both are kept', async () => {
    const turned = runNative('12');
    // A new machine types the keys the address bar holds, which follow the view.
    const hercules = runNative('', ['--adapter', 'hercules']);
    const herculesTurned = runNative('12', ['--adapter', 'hercules']);
    const small = runNative('12x12345678', ['--adapter', 'hercules', '--memory', '20000']);
    await withPage('', '12', async (page) => {
      await waitIdle(page);
      await page.selectOption('#choice-palette', 'amber');
      assert.equal(differences(await readPicture(page, [0xff, 0xb0, 0x00]), turned.screen), '');
      assert.equal(await query(page, 'palette'), 'amber');
      assert.equal(await page.evaluate(() => window.hypercube.runs), 1, 'a colour restarted the program');

      // Declined: nothing changes, the control shows the choice in force.
      page.once('dialog', (dialog) => dialog.dismiss());
      await page.selectOption('#choice-adapter', 'hercules');
      assert.equal(await page.inputValue('#choice-adapter'), 'vga');
      assert.equal(await query(page, 'adapter'), null);
      assert.equal(await page.evaluate(() => window.hypercube.runs), 1);

      page.once('dialog', (dialog) => dialog.accept());
      await page.selectOption('#choice-adapter', 'hercules');
      await page.waitForFunction(() => window.hypercube.runs === 2);
      await waitIdle(page);
      assert.equal(await query(page, 'adapter'), 'hercules');
      assert.equal(differences(await readPicture(page, [0xff, 0xb0, 0x00]), herculesTurned.screen), '');

      page.once('dialog', (dialog) => dialog.accept());
      await page.fill('#choice-memory', '20000');
      await page.press('#choice-memory', 'Enter');
      await page.waitForFunction(() => window.hypercube.runs === 3);
      // The choice made, the keys are the program's again.
      await typeScript(page, 'x12345678');
      await waitIdle(page);
      assert.equal(differences(await readPicture(page, [0xff, 0xb0, 0x00]), small.screen), '');

      // The next visit with no choices of its own takes these.
      await page.goto(`${server.origin}/`);
      await page.waitForFunction(() => window.hypercube?.idle());
      assert.equal(await page.evaluate(() => window.location.search), '?adapter=hercules&memory=20000&palette=amber');
      assert.equal(await page.inputValue('#choice-adapter'), 'hercules');
      assert.equal(differences(await readPicture(page, [0xff, 0xb0, 0x00]), hercules.screen), '');
    });
  });
});

// The PC keyboard as its manuals give it, from its rows and code ranges (as the native key
// tests have it), not from the program's table.
const pcRows = [['1234567890-=', 2], ['qwertyuiop[]', 16], ['asdfghjkl;\'`', 30], ['\\zxcvbnm,./', 43]];
const scanOf = (c) => {
  for (const [keys, first] of pcRows) if (keys.includes(c)) return first + keys.indexOf(c);
  return 0;
};
const extendedKeys = [
  ...Array.from({ length: 12 }, (_, i) => {
    const n = i + 1;
    return n <= 10 ? [`F${n}`, 58 + n, 83 + n, 93 + n, 103 + n] : [`F${n}`, 122 + n, 124 + n, 126 + n, 128 + n];
  }),
  ['Home', 71, 71, 119, 151], ['ArrowUp', 72, 72, 141, 152], ['PageUp', 73, 73, 132, 153],
  ['ArrowLeft', 75, 75, 115, 155], ['ArrowRight', 77, 77, 116, 157], ['End', 79, 79, 117, 159],
  ['ArrowDown', 80, 80, 145, 160], ['PageDown', 81, 81, 118, 161], ['Insert', 82, 82, 146, 162],
  ['Delete', 83, 83, 147, 163],
];

// The characters the program acts on, as the legend lists them: the oracle of which keys with
// Ctrl or Alt, and which function keys, the page hands over.
const actedOn = new Set([...'123456qwertyQWERTYzxcvZXCV\x1b'].map((c) => c.charCodeAt(0)));
// Whether the page hands the program a key the PC gives as `given` (character | scan << 8): a
// key without Ctrl, Alt or Meta that is no function key always; any other only where a
// character it gives (the character, or 0 and the code) is one the program acts on.
const reachesProgram = (press, given) => {
  const modified = /^(Control|Alt|Meta)\+/.test(press) || /(^|\+)F\d+$/.test(press);
  const character = given & 0xff;
  return !modified || (character !== 0 ? actedOn.has(character) : actedOn.has(given >> 8));
};

test('every letter, digit and extended key the program is handed gives the PC\'s codes', async () => {
  const pc = (character, scan) => character | (scan << 8);
  // [the key pressed, what the PC gives]; those the browser keeps are tested below.
  const table = [];
  for (const c of 'abcdefghijklmnopqrstuvwxyz') {
    const code = `Key${c.toUpperCase()}`;
    const scan = scanOf(c);
    table.push([code, pc(c.charCodeAt(0), scan)], [`Shift+${code}`, pc(c.toUpperCase().charCodeAt(0), scan)],
               [`Control+${code}`, pc(c.charCodeAt(0) - 96, scan)], [`Alt+${code}`, pc(0, scan)]);
  }
  '1234567890'.split('').forEach((c, i) => {
    const code = `Digit${c}`;
    table.push([code, pc(c.charCodeAt(0), scanOf(c))], [`Shift+${code}`, pc('!@#$%^&*()'.charCodeAt(i), scanOf(c))],
               [`Alt+${code}`, pc(0, 120 + i)]);
  });
  for (const [name, plain, shift, ctrl, alt] of extendedKeys) {
    table.push([name, pc(0, plain)], [`Shift+${name}`, pc(0, shift)]);
    // Ctrl+F5, F6 and F7 are the page's own (a screenshot, the next palette, the next scaling).
    if (!['F5', 'F6', 'F7'].includes(name)) table.push([`Control+${name}`, pc(0, ctrl)]);
    table.push([`Alt+${name}`, pc(0, alt)]);
  }
  const handed = table.filter(([press, given]) => reachesProgram(press, given));
  // Alt+N (0 and 49, "1"), F9 ("C"), Shift+F1 ("T"), ... are among them.
  for (const press of ['Alt+KeyN', 'Alt+Digit1', 'F9', 'Shift+F1', 'Control+Home'])
    assert.ok(handed.some(([p]) => p === press), press);
  await withPage('?memory=20000', '', async (page) => {
    for (const [press] of handed) await page.keyboard.press(press);
    await waitIdle(page);
    const typed = await page.evaluate(() => window.hypercube.typed);
    const got = new Map(handed.map(([press], i) => [press, typed[i]]));
    const wrong = handed.filter(([press, want]) => got.get(press) !== want)
      .map(([press, want]) => `${press}: ${got.get(press)} for ${want}`);
    assert.deepEqual(wrong, []);
    assert.equal(typed.length, handed.length);
  });
});

describe('the browser keeps its own keys', () => {
  const ctrl = { ctrlKey: true };
  const reserved = [
    ['F5', { key: 'F5', code: 'F5' }], ['Ctrl+R', { key: 'r', code: 'KeyR', ...ctrl }],
    ['Ctrl+Shift+R', { key: 'R', code: 'KeyR', shiftKey: true, ...ctrl }],
    ['Ctrl+L', { key: 'l', code: 'KeyL', ...ctrl }], ['Alt+D', { key: 'd', code: 'KeyD', altKey: true }],
    ['Ctrl+F', { key: 'f', code: 'KeyF', ...ctrl }], ['Ctrl+=', { key: '=', code: 'Equal', ...ctrl }],
    ['Ctrl+-', { key: '-', code: 'Minus', ...ctrl }], ['Ctrl+0', { key: '0', code: 'Digit0', ...ctrl }],
    ['Ctrl+P', { key: 'p', code: 'KeyP', ...ctrl }], ['F11', { key: 'F11', code: 'F11' }],
    ['F12', { key: 'F12', code: 'F12' }], ['Ctrl+Shift+I', { key: 'I', code: 'KeyI', shiftKey: true, ...ctrl }],
    ['Ctrl+Shift+J', { key: 'J', code: 'KeyJ', shiftKey: true, ...ctrl }],
    ['Tab', { key: 'Tab', code: 'Tab' }], ['Shift+Tab', { key: 'Tab', code: 'Tab', shiftKey: true }],
    ['Alt+ArrowLeft', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }],
    ['Alt+ArrowRight', { key: 'ArrowRight', code: 'ArrowRight', altKey: true }],
    // Keys with Ctrl or Alt and function keys that give nothing the program acts on.
    ['Ctrl+D', { key: 'd', code: 'KeyD', ...ctrl }], ['F6', { key: 'F6', code: 'F6' }],
    ['Alt+F', { key: 'f', code: 'KeyF', altKey: true }], ['F1', { key: 'F1', code: 'F1' }],
    ['F3', { key: 'F3', code: 'F3' }], ['F7', { key: 'F7', code: 'F7' }],
    ...'SUHJOGKE'.split('').map((c) => [`Ctrl+${c}`, { key: c.toLowerCase(), code: `Key${c}`, ...ctrl }]),
    ['Ctrl+Shift+C', { key: 'C', code: 'KeyC', shiftKey: true, ...ctrl }],
    ['Ctrl+Shift+B', { key: 'B', code: 'KeyB', shiftKey: true, ...ctrl }],
    ['Ctrl+Shift+Delete', { key: 'Delete', code: 'Delete', shiftKey: true, ...ctrl }],
    ['Alt+E', { key: 'e', code: 'KeyE', altKey: true }], ['Alt+Home', { key: 'Home', code: 'Home', altKey: true }],
    ['Meta+1', { key: '1', code: 'Digit1', metaKey: true }],
  ];
  // With the PC's codes: Shift+F5 0 and 88 "X", Alt+N 0 and 49 "1", Alt+1 0 and 120 "x",
  // F9 0 and 67 "C".
  const program = [
    ['1', { key: '1', code: 'Digit1' }], ['q', { key: 'q', code: 'KeyQ' }],
    ['Q', { key: 'Q', code: 'KeyQ', shiftKey: true }], ['PageDown', { key: 'PageDown', code: 'PageDown' }],
    ['Insert', { key: 'Insert', code: 'Insert' }], ['Shift+F5', { key: 'F5', code: 'F5', shiftKey: true }],
    ['Alt+N', { key: 'n', code: 'KeyN', altKey: true }],
    ['Alt+1', { key: '1', code: 'Digit1', altKey: true }], ['F9', { key: 'F9', code: 'F9' }],
    ['Escape', { key: 'Escape', code: 'Escape' }],
  ];

  test('its shortcuts are left to it and never reach the program', async () => {
    // The about box closes on any key: open, it shows whether one got through.
    const native = runNative('12v');
    await withPage('', '12v', async (page) => {
      await waitIdle(page);
      const kept = await dispatchKeys(page, reserved);
      assert.deepEqual(reserved.filter((_, i) => kept[i]).map(([name]) => name), []);
      await waitIdle(page);
      assert.deepEqual(await page.evaluate(() => window.hypercube.typed.length), 3);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });

  test('every other key is the program\'s and acts as on the PC', async () => {
    const native = runNative('1qQ<PgDn><Ins>X1x<F9><Esc>');
    await withPage('', '', async (page) => {
      const kept = await dispatchKeys(page, program);
      assert.deepEqual(program.filter((_, i) => !kept[i]).map(([name]) => name), []);
      await waitEnded(page);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 0);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });
});

describe('Run again', () => {
  test('after Escape boots afresh in place: the first picture, then keys as ever', async () => {
    const first = runNative('');
    const turned = runNative('3');
    await withPage('', '12<Esc>', async (page, session) => {
      await waitEnded(page);
      await page.evaluate(() => { window.sameDocument = true; });
      const requests = session.urls.length;
      await page.getByRole('button', { name: 'Run again' }).click();
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), first.screen), '');
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), null);
      assert.equal(await page.evaluate(() => window.hypercube.runs), 2);
      await typeScript(page, '3');
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), turned.screen), '');
      assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was reloaded');
      // The page's own and the program's files; a late icon or manifest fetch is no reload.
      const again = session.urls.slice(requests)
        .filter((url) => programFiles.includes(new URL(url).pathname.replace(/^\/$/, '/index.html')));
      assert.deepEqual(again, [], 'the page asked for its files again');
    });
  });

  test('after a failed start tries again with the same choices', async () => {
    const native = runNative('', ['--memory', '1000']);
    await withPage('?memory=1000', '', async (page) => {
      await waitEnded(page);
      await page.getByRole('button', { name: 'Run again' }).click();
      await page.waitForFunction(() => window.hypercube.runs === 2);
      await waitEnded(page);
      assert.equal(await page.evaluate(() => document.getElementById('console').textContent), native.stdout);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), native.code);
    });
  });
});

describe('the key pad', () => {
  const names = {
    1: '1: turn x-y', 2: '2: turn x-z', 3: '3: turn y-z', 4: '4: turn x-t', 5: '5: turn y-t',
    6: '6: turn z-t', q: 'Q: turn y-x', w: 'W: turn z-x', e: 'E: turn z-y', r: 'R: turn t-x',
    t: 'T: turn t-y', y: 'Y: turn t-z', z: 'Z: reset', x: 'X: record', c: 'C: play back',
    v: 'V: about',
  };
  const padButton = (page, key) => page.getByRole('button', { name: names[key], exact: true });

  for (const [query, args] of [['', []], ['?adapter=hercules', ['--adapter', 'hercules']]]) {
    test(`on a phone: shown, sized for a thumb, tapped gives the keys (${query || 'CGA'})`, async () => {
      const keys = 'x1q2w3e4r5t6yzxc5v';
      const native = runNative(keys, args);
      await withPage(query, '', async (page) => {
        const look = await page.evaluate(() => {
          const pad = document.getElementById('pad');
          const buttons = [...pad.querySelectorAll('button')].filter((b) => getComputedStyle(b).display !== 'none');
          return {
            display: getComputedStyle(pad).display,
            smallest: Math.min(...buttons.map((b) => b.getBoundingClientRect().height)),
            touch: [...new Set(buttons.map((b) => getComputedStyle(b).touchAction))],
            keys: buttons.map((b) => b.dataset.key).join(''),
          };
        });
        assert.equal(look.display, 'grid');
        assert.ok(look.smallest >= 44, `buttons ${look.smallest} px high`);
        assert.deepEqual(look.touch, ['manipulation']);
        assert.equal(look.keys, '123456qwertyzxcv<Esc>');
        for (const key of keys) await padButton(page, key).tap();
        await waitIdle(page);
        assert.equal(differences(await readPicture(page), native.screen), '');
      }, phone);
    });
  }

  test('a held rotation button repeats as a held key, and stops when let go', async () => {
    await withPage('', '', async (page, session) => {
      const box = await padButton(page, '3').boundingBox();
      const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const cdp = await session.context.newCDPSession(page);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await page.waitForTimeout(1200);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await waitIdle(page);
      const typed = await page.evaluate(() => window.hypercube.typed);
      assert.ok(typed.length >= 3, `${typed.length} keys from a held button`);
      assert.deepEqual([...new Set(typed.map((k) => k & 0xff))], ['3'.charCodeAt(0)]);
      await page.waitForTimeout(300);
      await waitIdle(page);
      assert.equal(await page.evaluate(() => window.hypercube.typed.length), typed.length, 'still repeating');
      assert.equal(differences(await readPicture(page), runNative('3'.repeat(typed.length)).screen), '');
    }, phone);
  });

  test('on a desktop: hidden until asked, remembered, and worked by mouse and keyboard', async () => {
    const native = runNative('v11');
    await withPage('', '', async (page) => {
      const shown = () => page.evaluate(() => getComputedStyle(document.getElementById('pad')).display !== 'none');
      assert.equal(await shown(), false);
      await page.getByRole('button', { name: 'Keys' }).click();
      assert.equal(await shown(), true);
      await page.reload();
      await page.waitForFunction(() => window.hypercube?.idle());
      assert.equal(await shown(), true, 'the choice is not remembered');
      await padButton(page, 'v').click();
      // Enter and Space on a focused button press it; they do not reach the program.
      await padButton(page, '1').focus();
      await page.keyboard.press('Enter');
      await page.keyboard.press('Space');
      await waitIdle(page);
      assert.deepEqual(await page.evaluate(() => window.hypercube.typed.map((k) => k & 0xff)), [118, 49, 49]);
      assert.equal(differences(await readPicture(page), native.screen), '');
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
