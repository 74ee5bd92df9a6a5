// A screen reader's view of the page, and axe.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import { devices } from 'playwright-core';

import { withPage } from './page_session.mjs';
import { desktop, nativeReading, patience, phone, typeScript, waitIdle } from './support.mjs';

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

  test('reads each key with its label, in the same order while recording', async () => {
    const names = {};
    for (const keys of ['', 'x1']) {
      await withPage('', keys, async (page) => {
        await waitIdle(page);
        names[keys] = await page.evaluate(() => document.getElementById('screen').getAttribute('aria-label'));
      });
    }
    const rotation = '1, x-y, 2, x-z, 3, y-z, 4, x-t, 5, y-t, 6, z-t, Q, y-x, W, z-x, E, z-y, R, t-x, T, t-y, Y, t-z';
    for (const name of Object.values(names)) assert.ok(name.includes(rotation), name);
    assert.ok(names[''].endsWith('Rotation keys, Z, Reset Cube, X, Start Record, C, Play Back, V, Quenlor'), names['']);
    assert.ok(names.x1.endsWith('Rotation keys, Z, Reset Cube, X, Stop Record, C, V, Quenlor'), names.x1);
  });

  // The counter of the native program after the same keys.
  const counterAfter = (keys) => nativeReading(keys).match(/Frame # \d+ \(\d+ left\)/)[0];

  test('hears the counter when a recording starts, then at most once a second, the latest last', async () => {
    const held = '1'.repeat(30);
    await withPage('', 'x', async (page) => {
      await waitIdle(page);
      const news = page.locator('#screen-news');
      assert.equal(await news.getAttribute('aria-live'), 'polite');
      const first = `recording started, ${counterAfter('x')}, Stop Record`;
      await page.waitForFunction((text) => document.getElementById('screen-news').textContent === text, first);
      await typeScript(page, held);
      await waitIdle(page);
      const last = `turned x-y, ${counterAfter(`x${held}`)}`;
      await page.waitForFunction((text) => document.getElementById('screen-news').textContent === text, last);
      const said = await page.evaluate(() => window.hypercube.announced);
      assert.equal(said[0].text, first);
      assert.equal(said.at(-1).text, last);
      const rushed = said.slice(1).filter((s, i) => s.at - said[i].at < 999);
      assert.deepEqual(rushed, [], 'announcements closer than a second');
      assert.ok(said.slice(1).every((s) => /^turned x-y, Frame # \d+ \(\d+ left\)$/.test(s.text)), JSON.stringify(said));
    });
  });

  // What each key did, as the live region says it once the picture is shown (the latest of a
  // second's news): the plane, a reset, a recording's start and stop, a play back's end.
  const effects = [
    ['a turn', '1', 'turned x-y'],
    ['a turn the other way', 'q', 'turned y-x'],
    ['a reset', '1z', 'reset'],
    ['a recording started', 'x', `recording started, ${'Frame # 1 (204 left)'}, Stop Record`],
    ['a recording stopped', 'x12X', 'recording stopped at Frame # 2, Start Record, Play Back'],
    ['a play back to its end', 'x123Xc', 'play back ended, 3 frames, Start Record'],
  ];
  for (const [name, keys, heard] of effects) {
    test(`hears what a key did: ${name}`, async () => {
      await withPage('', keys, async (page) => {
        await waitIdle(page);
        // One second after the last news, nothing more is waiting.
        await page.waitForFunction(() => {
          const said = window.hypercube.announced;
          return performance.now() - (said.length ? said.at(-1).at : 0) > 1100;
        }, null, { timeout: patience });
        const said = await page.evaluate(() => window.hypercube.announced.map((s) => s.text));
        const news = await page.evaluate(() => document.getElementById('screen-news').textContent);
        assert.equal(news, heard, JSON.stringify(said));
      });
    });
  }

  test('hears a play back start, then its end', async () => {
    // Sixty frames: two seconds of play back, so its start is said before its end.
    await withPage('', `x${'1'.repeat(60)}X`, async (page) => {
      await waitIdle(page);
      await page.waitForTimeout(1100);
      await typeScript(page, 'c');
      await waitIdle(page);
      await page.waitForFunction(() => window.hypercube.announced.some((s) => s.text.startsWith('play back ended')),
        null, { timeout: patience });
      const said = await page.evaluate(() => window.hypercube.announced.map((s) => s.text));
      assert.ok(said.includes('playing back'), JSON.stringify(said));
      assert.equal(said.at(-1), 'play back ended, 60 frames, Start Record', JSON.stringify(said));
    });
  });

  test('is told the truth while the program waits for Enter', async () => {
    await withPage('?adapter=none', '', async (page) => {
      await page.waitForFunction(() => window.hypercube.state === 'key', null, { timeout: patience });
      const status = await page.evaluate(() => document.getElementById('status').textContent);
      assert.match(status, /^Waiting for Enter/);
      await typeScript(page, '<Enter>');
      await page.waitForFunction(() => window.hypercube.state === 'ended', null, { timeout: patience });
      assert.match(await page.evaluate(() => document.getElementById('status').textContent), /ended with exit code 1/);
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
