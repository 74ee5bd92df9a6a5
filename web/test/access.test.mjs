// A screen reader's view of the page, and axe.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import { devices } from 'playwright-core';

import { withPage } from './page_session.mjs';
import { desktop, nativeReading, phone, typeScript, waitIdle } from './support.mjs';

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
