// Links: the query string's choices, the address bar following the view, short true links.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { server, withPage } from './page_session.mjs';
import { differences, patience, readPicture, runNative, typeScript, waitEnded, waitIdle } from './support.mjs';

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
    // Shift+F1 0 and 84, Alt+M 0 and 50), the about box closed by an extended key, and
    // characters a script writes by name.
    const presses = ['Shift+F1', 'Digit1', 'Alt+KeyN', 'PageDown', 'KeyX', 'KeyC', 'KeyV',
                     'Insert', 'Alt+KeyM', 'Shift+KeyQ', 'Control+KeyQ', 'Shift+Comma'];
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

describe('every link opens a running program', () => {
  const copiedLink = async (page) => {
    await page.getByRole('button', { name: 'Copy link' }).click();
    await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent));
    return page.evaluate(() => navigator.clipboard.readText());
  };
  // What social apps, mail and ads add to a shared link.
  const extras = 'fbclid=IwAR0xYz_1&utm_source=chat&utm_medium=social&gclid=Cj0KCQ&ref=home';

  test('a name the page does not know is passed over, and left out of Copy link', async () => {
    const native = runNative('12w', ['--adapter', 'hercules']);
    let link;
    await withPage(`?adapter=hercules&keys=12w&${extras}`, '', async (page) => {
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
      assert.match(await page.locator('#status').textContent(), /^Running\./);
      link = await copiedLink(page);
      for (const name of ['fbclid', 'utm_source', 'utm_medium', 'gclid', 'ref']) assert.ok(!link.includes(`${name}=`), link);
      assert.equal(new URL(link).searchParams.get('adapter'), 'hercules', link);
    });
    // Appended to a copied link, as a share does, and Run again there.
    await withPage(`${link.slice(server.origin.length + 1)}&${extras}`, '', async (page) => {
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
      await typeScript(page, '<Esc>');
      await waitEnded(page);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 0);
      await page.getByRole('button', { name: 'Run again' }).click();
      await page.waitForFunction(() => window.hypercube.runs === 2 && window.hypercube.idle());
      assert.equal(differences(await readPicture(page), runNative('', ['--adapter', 'hercules']).screen), '');
    });
  });

  test('a bad value starts with the default; Copy link gives the default, and no message', async () => {
    await withPage('?memory=lots&palette=green&keys=1', '', async (page) => {
      await waitIdle(page);
      assert.match(await page.locator('#status').textContent(), /memory: "lots"/);
      const link = await copiedLink(page);
      const facts = await page.evaluate(() => window.hypercube.facts);
      assert.equal(new URL(link).searchParams.get('memory'), `${facts.memory.default}`, link);
      await withPage(link.slice(server.origin.length + 1), '', async (again) => {
        await waitIdle(again);
        assert.match(await again.locator('#status').textContent(), /^Running\./);
        assert.equal(differences(await readPicture(again, [0x33, 0xff, 0x33]), runNative('1').screen), '');
      });
    });
  });
});

test('a reload restores the view however long its history: kept beside the link, and said when not copied', async () => {
  // Keys that neither repeat nor undo each other, so the link grows by one character a key: it
  // passes the longest link while they are typed.
  const first = '12'.repeat(3900);
  const rest = '35'.repeat(80);
  const native = runNative(first + rest);
  await withPage(`?keys=${first}`, '', async (page) => {
    await waitIdle(page);
    await page.keyboard.type(rest);
    await waitIdle(page);
    assert.equal(differences(await readPicture(page), native.screen), '');
    await page.waitForTimeout(400);
    assert.match(page.url(), /[?&]kept=1(&|$)/);
    await page.getByRole('button', { name: 'Copy link' }).click();
    await page.waitForFunction(() => /No link copied/.test(document.getElementById('status').textContent));
    assert.match(await page.locator('#status').textContent(), /a reload in this tab still shows this view/);
    await page.reload();
    await page.waitForFunction(() => window.hypercube?.idle());
    assert.equal(differences(await readPicture(page), native.screen), '', 'the reload shows an older view');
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
