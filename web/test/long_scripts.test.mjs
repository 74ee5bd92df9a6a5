// A link whose keys make long work: the tab stays the user's, a key typed stops the script, and
// a reload does not start it again. Controls keep their width whatever a link brings.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { browser, server, withPage } from './page_session.mjs';
import { desktop, openPage, pageFaults, patience } from './support.mjs';

// The largest repeat a key script takes: eight million keys of one kind.
const longest = '<1*8388608>';

test('the largest link\'s keys leave the tab answering, and Esc stops them and ends the program', async () => {
  const session = await openPage(browser, server.origin, `?keys=${encodeURIComponent(longest)}`, desktop);
  const { page } = session;
  try {
    // The program is under way with keys left (it has not run them all in one task).
    await page.waitForFunction(() => window.hypercube.typed.length > 1000, null, { timeout: patience });
    const typed = await page.evaluate(() => window.hypercube.typed.length);
    assert.ok(typed < 8388608, `${typed} keys taken before the page answered`);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.hypercube.state === 'ended', null, { timeout: patience });
    const run = await page.evaluate(() => ({
      code: window.hypercube.exitCode, typed: window.hypercube.typed.length,
      last: window.hypercube.typed.at(-1) & 0xff, status: document.getElementById('status').textContent,
    }));
    assert.equal(run.code, 0);
    assert.equal(run.last, 27, 'the program ended on the Esc typed');
    assert.ok(run.typed < 8388608, `${run.typed} keys taken`);
    // The address bar holds the keys taken, not the script's rest: a reload shows the view
    // where it stopped and waits.
    await page.waitForFunction(() => !window.location.search.includes('8388608'), null, { timeout: patience });
    await page.reload();
    await page.waitForFunction(() => window.hypercube !== undefined && window.hypercube.idle(), null,
      { timeout: patience });
    const again = await page.evaluate(() => window.hypercube.typed.length);
    assert.ok(again < run.typed, `${again} keys after the reload, ${run.typed} before`);
  } finally {
    await session.context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
});

test('any key typed stops a script, is taken itself, and the status says so', async () => {
  const session = await openPage(browser, server.origin, `?keys=${encodeURIComponent(longest)}`, desktop);
  const { page } = session;
  try {
    await page.waitForFunction(() => window.hypercube.typed.length > 1000, null, { timeout: patience });
    await page.keyboard.press('z');
    await page.waitForFunction(() => window.hypercube.idle(), null, { timeout: patience });
    const run = await page.evaluate(() => ({
      state: window.hypercube.state, typed: window.hypercube.typed.length,
      last: window.hypercube.typed.at(-1) & 0xff, status: document.getElementById('status').textContent,
    }));
    assert.equal(run.state, 'key');
    assert.equal(String.fromCharCode(run.last), 'z');
    assert.ok(run.typed < 8388608);
    assert.match(run.status, /^Key script stopped by a key: \d+ of its keys were not typed\.$/);
  } finally {
    await session.context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
});

test('a choice a link names is never wider than the choices the page offers', async () => {
  const widths = async (query) => {
    let found;
    await withPage(query, '', async (page) => {
      found = await page.evaluate(() => ({
        adapter: document.getElementById('choice-adapter').getBoundingClientRect().width,
        palette: document.getElementById('choice-palette').getBoundingClientRect().width,
        page: document.documentElement.scrollWidth, view: window.innerWidth,
      }));
    });
    return found;
  };
  const plain = await widths('');
  // As long as the test's server takes (its header limit); any width a label could have.
  const long = await widths(`?adapter=${'x'.repeat(6000)}&palette=${'y'.repeat(6000)}`);
  assert.ok(long.page <= long.view, `the page is ${long.page} px wide in a ${long.view} px view`);
  const widest = Math.max(plain.adapter, plain.palette) * 2;
  assert.ok(long.adapter <= widest, `adapter choice ${long.adapter} px, plain ${plain.adapter} px`);
  assert.ok(long.palette <= widest, `colour choice ${long.palette} px, plain ${plain.palette} px`);
});
