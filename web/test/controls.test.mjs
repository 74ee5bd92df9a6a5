// The page's controls and guide: built from the program's own facts, worked by mouse and keyboard.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, test } from 'node:test';

import { devices } from 'playwright-core';

import { server, withPage } from './page_session.mjs';
import { desktop, differences, nativeBinary, readPicture, runNative, typeScript, waitIdle } from './support.mjs';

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
        // True to the program: it draws y upwards, and a tap closes the about box as any key does.
        assert.ok(opened.text.includes('x across, y up') && !/y down/.test(opened.text), 'y is drawn upwards');
        assert.match(opened.text, /any key, or a tap on the picture, closes it/);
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
