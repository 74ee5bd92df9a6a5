// How a run starts, ends, fails to load and starts again, and full screen.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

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

test('the Full screen button shows the screen alone, and again leaves it', async () => {
  await withPage('', '', async (page) => {
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
    await page.keyboard.press('Alt+Enter');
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
