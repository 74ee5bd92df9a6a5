// Phones: layouts for every shape, full screen as the whole app, drag to turn, the key pad.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { devices } from 'playwright-core';

import { browser, server, withPage } from './page_session.mjs';
import { desktop, differences, phone, readPicture, runNative, waitIdle } from './support.mjs';

// The smallest phones of today on their side, as the iPhone SE of 2020 and 2022.
const seLandscape = { viewport: { width: 667, height: 375 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// Touches through the browser's own input, as fingers make them: steps of [type, points].
const touching = async (page, session, steps) => {
  const cdp = await session.context.newCDPSession(page);
  for (const [type, points] of steps) await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
};
const typedText = (page) => page.evaluate(() => String.fromCharCode(...window.hypercube.typed.map((k) => k & 0xff)));
// A finger's swipe from `from` by `dy`, in steps.
const swipe = (from, dy) => [['touchStart', [from]],
  ...Array.from({ length: 10 }, (_, i) => ['touchMove', [{ x: from.x, y: from.y + (dy * (i + 1)) / 10 }]]),
  ['touchEnd', []]];

test('full screen on a phone is the whole app: picture, a working pad and a button to leave, never on the picture', async () => {
  const native = runNative('12q', ['--adapter', 'hercules']);
  await withPage('?adapter=hercules', '', async (page) => {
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
    const picture = await page.locator('#display').boundingBox();
    const apart = box.x >= picture.x + picture.width || box.x + box.width <= picture.x ||
                  box.y >= picture.y + picture.height || box.y + box.height <= picture.y;
    assert.ok(apart, `the button ${JSON.stringify(box)} over the picture ${JSON.stringify(picture)}`);
    await leave.tap();
    await page.waitForFunction(() => document.fullscreenElement === null);
  }, phone);
});

describe('a layout for every shape of phone', () => {
  const shapes = ['Pixel 7', 'Pixel 7 landscape', 'iPhone 13', 'iPhone 13 landscape', 'iPhone SE', 'iPhone SE landscape']
    .map((name) => [name, devices[name]]).concat([['iPhone SE (2022) landscape', seLandscape]]);
  for (const [name, { defaultBrowserType, ...device }] of shapes) {
    test(`${name}: the picture large, nothing sideways, every control a finger's size`, async () => {
      await withPage('', '1', async (page) => {
        await waitIdle(page);
        const look = await page.evaluate(() => {
          const picture = document.getElementById('screen').getBoundingClientRect();
          const shown = document.getElementById('display').getBoundingClientRect();
          const pad = document.getElementById('pad').getBoundingClientRect();
          const controls = [...document.querySelectorAll('button, select, input')]
            .filter((e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0)
            .map((e) => ({ what: e.id || e.textContent.trim(), box: e.getBoundingClientRect() }));
          return {
            width: innerWidth, height: innerHeight, picture: { width: picture.width, height: picture.height },
            share: (shown.width * shown.height) / (innerWidth * innerHeight),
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
          assert.ok(look.share >= 0.4, `the picture ${Math.round(look.share * 100)} % of the screen`);
        } else {
          assert.ok(look.picture.width >= 0.99 * look.width, `picture ${look.picture.width} of ${look.width}`);
        }
        assert.equal(differences(await readPicture(page), runNative('1').screen), '');
      }, device);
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
      assert.match(guide, /right W, left 2, down 3, up E; with Shift and the mouse, right R, left 4, down 5, up T/);
    }, phone);
  });

  test('two fingers never type keys: the browser zooms; Shift with the mouse turns against t', async () => {
    await withPage('', '', async (page, session) => {
      await waitIdle(page);
      const p = await picture(page);
      const other = { x: p.x, y: p.y + 30 };
      // Two fingers moving together, then a pinch.
      await touching(page, session, [
        ['touchStart', [p]], ['touchStart', [p, other]],
        ['touchMove', [{ x: p.x + 1.5 * p.step, y: p.y }, { x: other.x + 1.5 * p.step, y: other.y }]],
        ['touchMove', [{ x: p.x + 3.5 * p.step, y: p.y }, { x: other.x + 3.5 * p.step, y: other.y }]],
        ['touchEnd', []]]);
      const pinch = [['touchStart', [{ x: p.x - 10, y: p.y }, { x: p.x + 10, y: p.y }]]];
      for (let i = 1; i <= 10; ++i) pinch.push(['touchMove', [{ x: p.x - 10 - i * 0.4 * p.step, y: p.y }, { x: p.x + 10 + i * 0.4 * p.step, y: p.y }]]);
      pinch.push(['touchEnd', []]);
      await touching(page, session, pinch);
      await page.waitForTimeout(300);
      await waitIdle(page);
      assert.equal(await typedText(page), '');
      const scale = await page.evaluate(() => visualViewport.scale);
      assert.ok(scale > 1.1, `the browser did not zoom: ${scale}`);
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

  test('a swipe up or down from the picture or a pad key scrolls the page and types nothing; the bar comes into reach', async () => {
    await withPage('', '', async (page, session) => {
      await waitIdle(page);
      const p = await picture(page);
      await touching(page, session, swipe({ x: p.x, y: p.y + 60 }, -120));
      await page.waitForTimeout(300);
      const scrolled = await page.evaluate(() => scrollY);
      assert.ok(scrolled > 30, `scrolled ${scrolled} px`);
      await page.evaluate(() => window.scrollTo(0, 0));
      const key = await page.getByRole('button', { name: '3: turn y-z', exact: true }).boundingBox();
      await touching(page, session, swipe({ x: key.x + key.width / 2, y: key.y + key.height / 2 }, -60));
      await page.waitForTimeout(700);
      await waitIdle(page);
      assert.equal(await typedText(page), '');
      assert.ok(await page.evaluate(() => scrollY) > 10, 'a swipe on a pad key did not scroll');
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      // Once the page has come to rest.
      let last = -1;
      while (last !== (last = await page.evaluate(() => scrollY))) await page.waitForTimeout(200);
      // Every control of the bar is now on the screen, and a still tap still types.
      const bar = await page.evaluate(() => [...document.querySelectorAll('#bar button, #bar select, #bar input')]
        .filter((e) => e.getBoundingClientRect().height > 0)
        .filter((e) => { const r = e.getBoundingClientRect(); return r.top < 0 || r.bottom > innerHeight; })
        .map((e) => e.id));
      assert.deepEqual(bar, []);
      await page.evaluate(() => window.scrollTo(0, 0));
      while (last !== (last = await page.evaluate(() => scrollY))) await page.waitForTimeout(200);
      const again = await page.getByRole('button', { name: '3: turn y-z', exact: true }).boundingBox();
      const at = { x: again.x + again.width / 2, y: again.y + again.height / 2 };
      await touching(page, session, [['touchStart', [at]], ['touchMove', [{ x: at.x + 2, y: at.y + 1 }]], ['touchEnd', []]]);
      await waitIdle(page);
      assert.equal(await typedText(page), '3');
      assert.equal(differences(await readPicture(page), runNative('3').screen), '');
    }, seLandscape);
  });

  test('a tap on the picture is the key the about box waits for', async () => {
    const native = runNative('1v 2');
    await withPage('', '1v', async (page) => {
      await waitIdle(page);
      assert.equal(await page.evaluate(() => window.hypercube.state), 'poll');
      const p = await picture(page);
      await page.touchscreen.tap(p.x, p.y);
      await page.waitForFunction(() => window.hypercube.state === 'key');
      await page.getByRole('button', { name: '2: turn x-z', exact: true }).tap();
      await waitIdle(page);
      assert.equal(differences(await readPicture(page), native.screen), '');
    }, phone);
  });
});

describe('no layout shift while the page starts', () => {
  const shapes = [['a phone', phone], ['a phone on its side', seLandscape], ['a desktop', desktop],
    ['a laptop', { viewport: { width: 1366, height: 768 } }]];
  for (const [name, device] of shapes) {
    test(`on ${name}: under 0.05, the key pad's room kept from the first paint`, async () => {
      const context = await browser.newContext(device);
      try {
        const page = await context.newPage();
        // The program comes after the first paint, as over a real network.
        await page.route('**/hypercube.wasm', async (route) => {
          await new Promise((resolve) => { setTimeout(resolve, 700); });
          await route.continue();
        });
        await page.addInitScript(() => {
          window.shifts = [];
          new PerformanceObserver((list) => list.getEntries().forEach((e) => {
            if (!e.hadRecentInput) window.shifts.push(e.value);
          })).observe({ type: 'layout-shift', buffered: true });
        });
        await page.goto(`${server.origin}/`);
        await page.waitForFunction(() => window.hypercube?.idle());
        await page.waitForTimeout(300);
        const shifts = await page.evaluate(() => window.shifts);
        const total = shifts.reduce((a, b) => a + b, 0);
        assert.ok(total < 0.05, `layout shift ${total} (${shifts.join(', ')})`);
      } finally {
        await context.close();
      }
    });
  }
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
