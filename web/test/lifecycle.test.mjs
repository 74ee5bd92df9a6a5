// How a run starts, ends, fails to load and starts again, and full screen.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { devices } from 'playwright-core';

import { browser, server, withPage } from './page_session.mjs';
import { differences, openPage, phone, programFiles, readPicture, runNative, typeScript, waitEnded, waitIdle } from './support.mjs';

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

  // A link always opens a running program: a known name with a value the command line refuses
  // starts with that choice's default, and the status line gives the command line's message.
  const badQueries = [
    ['?adapter=mda', ['--adapter', 'mda'], 'adapter'],
    ['?memory=0', ['--memory', '0'], 'memory'],
    ['?memory=lots', ['--memory', 'lots'], 'memory'],
    ['?memory=655361', ['--memory', '655361'], 'memory'],
    ['?keys=12%3C', [], 'keys', '12<'],
    ['?keys=%3CEsc%3E%3Cesc%3E', [], 'keys', '<Esc><esc>'],
  ];
  for (const [query, args, name, keys = ''] of badQueries) {
    test(`${query} starts with the default, and the status line says why with the command line's message`, async () => {
      const refused = runNative(keys, args);
      assert.equal(refused.code, 2);
      const message = refused.stderr.split('\n')[0].replace(`--${name}:`, `${name}:`).replace(/^hypercube: /, '');
      const native = runNative('1');
      await withPage(`${query}&ref=chat`, '1', async (page) => {
        await waitIdle(page);
        assert.equal(differences(await readPicture(page), native.screen), '');
        const said = await statusText(page);
        assert.ok(said.includes(message), `${said} without ${message}`);
        assert.match(said, /Not taken from the link, so the default is used/);
      });
    });
  }

  // Any bytes of a value give a whole, clean message; a name given twice takes the first.
  const eAcute = '%C3%A9'.repeat(200);
  const refusals = [
    ['?memory=300000&memory=1', /memory: given more than once, the first taken/, ['--memory', '300000']],
    [`?memory=${eAcute}`, new RegExp(`memory: "${'é'.repeat(80)}\\.\\.\\." is not a whole number of bytes`)],
    ['?memory=%00abc', /memory: "%00abc" is not a whole number of bytes/],
    ['?palette=blue', /palette: "blue" is not one of white, green or amber/],
    ['?adapter=%1B%5B2J%FF', /adapter: unknown adapter "%1B\[2J%FF" \(/],
  ];
  for (const [query, message, args = []] of refusals) {
    test(`${query.slice(0, 40)} starts, with a whole, clean message`, async () => {
      await withPage(query, '', async (page) => {
        await waitIdle(page);
        assert.match(await statusText(page), message);
        assert.equal(differences(await readPicture(page), runNative('', args).screen), '');
      });
    });
  }

  test('readable failure screens on a small phone: the page\'s text size, whole words, no zooming out', async () => {
    const { defaultBrowserType, ...se } = devices['iPhone SE'];
    assert.ok(defaultBrowserType);
    for (const query of ['?memory=1000', `?adapter=none&palette=${'%FF'.repeat(60)}`]) {
      await withPage(query, '', async (page) => {
        await page.waitForFunction(() => window.hypercube.state === 'ended' || window.hypercube.state === 'key');
        const look = await page.evaluate(() => {
          const pre = document.getElementById('console');
          const text = pre.firstChild;
          // Every word of the console on one line.
          const broken = [];
          for (const match of text.textContent.matchAll(/\S+/g)) {
            const range = document.createRange();
            range.setStart(text, match.index);
            range.setEnd(text, match.index + match[0].length);
            const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
            if (lines.size > 1) broken.push(match[0]);
          }
          return { size: parseFloat(getComputedStyle(pre).fontSize), broken, text: text.textContent,
                   sideways: document.documentElement.scrollWidth - innerWidth };
        });
        assert.ok(look.size >= 14, `console text ${look.size} px`);
        assert.deepEqual(look.broken, [], look.text);
        assert.equal(look.sideways, 0, 'the page is wider than the phone: it zooms out');
      }, se);
    }
  });

  test('the pad looks dead once the program has ended, and lives again with Run again', async () => {
    await withPage('', '1<Esc>', async (page) => {
      await waitEnded(page);
      const pad = () => page.evaluate(() => [...document.querySelectorAll('#pad button:not(.line-key)')]
        .map((b) => [b.getAttribute('aria-disabled'), Number(getComputedStyle(b).opacity)]));
      const ended = await pad();
      assert.ok(ended.length > 10 && ended.every(([disabled, opacity]) => disabled === 'true' && opacity <= 0.5),
                JSON.stringify(ended));
      await page.getByRole('button', { name: 'Run again' }).tap();
      await waitIdle(page);
      assert.ok((await pad()).every(([disabled, opacity]) => disabled === null && opacity === 1));
    }, phone);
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

test('a phone on its side shows that the program loads, and what failed, on the picture', async () => {
  const { defaultBrowserType, ...device } = devices['iPhone SE landscape'];
  assert.ok(defaultBrowserType);
  const context = await browser.newContext(device);
  try {
    const page = await context.newPage();
    let answer = null;
    await page.route('**/hypercube.wasm', (route) => { answer = route; });
    await page.goto(`${server.origin}/`);
    const inView = (selector) => page.locator(selector).evaluate((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth &&
             getComputedStyle(e).visibility === 'visible';
    });
    const loading = page.getByText('Loading the program');
    await loading.waitFor();
    assert.ok(await inView('#loading'), 'the word that it loads is off the screen');
    await page.waitForFunction(() => !!window.Module);
    while (!answer) await page.waitForTimeout(20);
    await answer.abort();
    await page.getByRole('button', { name: 'Retry' }).waitFor();
    assert.ok(await inView('#retry'), 'Retry is off the screen');
    assert.match(await page.locator('#loading').textContent(), /could not be loaded: hypercube\.wasm/);
  } finally {
    await context.close();
  }
});

describe('full screen everywhere it can be had', () => {
  const fullScreenWith = async (page, setup) => {
    await page.addInitScript(setup);
    await page.reload();
    await page.waitForFunction(() => window.hypercube?.idle());
  };

  test('where the browser has none (an iPhone), the app fills the window and says how to have more', async () => {
    await withPage('', '', async (page) => {
      await fullScreenWith(page, () => {
        delete Element.prototype.requestFullscreen;
        delete Element.prototype.webkitRequestFullscreen;
      });
      const button = page.locator('#fullscreen');
      assert.equal(await button.textContent(), 'Full window');
      await button.tap();
      const look = await page.evaluate(() => {
        const r = document.getElementById('page').getBoundingClientRect();
        return { page: [r.x, r.y, r.width, r.height], view: [innerWidth, innerHeight],
                 status: document.getElementById('status').textContent };
      });
      assert.deepEqual(look.page, [0, 0, ...look.view]);
      assert.match(look.status, /no full screen.*add it to the home screen/);
      const leave = page.getByRole('button', { name: 'Leave full screen' });
      await leave.tap();
      assert.equal(await page.evaluate(() => document.getElementById('page').classList.contains('windowed')), false);
      assert.equal(await leave.isVisible(), false);
      await typeScript(page, '12');
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), runNative('12').screen), '');
    }, phone);
  });

  test('older Safari\'s prefixed call is used where the standard one is missing', async () => {
    await withPage('', '', async (page) => {
      await fullScreenWith(page, () => {
        delete Element.prototype.requestFullscreen;
        Element.prototype.webkitRequestFullscreen = function() { window.askedFor = this.id; };
      });
      await page.click('#fullscreen');
      assert.equal(await page.evaluate(() => window.askedFor), 'monitor');
    });
  });

  test('a refusal is said on the status line', async () => {
    await withPage('', '', async (page) => {
      await fullScreenWith(page, () => {
        Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('Permissions check failed'));
      });
      await page.click('#fullscreen');
      await page.waitForFunction(() => /refused/.test(document.getElementById('status').textContent));
      assert.match(await page.locator('#status').textContent(), /Full screen was refused by the browser: Permissions check failed/);
    });
  });
});

test('the Full screen button shows the screen alone, and again leaves it', async () => {
  await withPage('', '', async (page) => {
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
    await page.keyboard.press('Alt+Shift+KeyF');
    await page.waitForFunction(() => document.fullscreenElement === null);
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
