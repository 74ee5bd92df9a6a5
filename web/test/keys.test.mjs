// Keys on the page: the PC's codes, the browser's own keys kept, and the program's next key
// after a control is used.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { withPage } from './page_session.mjs';
import { differences, readPicture, runNative, waitEnded, waitIdle } from './support.mjs';

// Synthetic key presses on the page: for each, whether the page kept it from the browser.
function dispatchKeys(page, presses) {
  return page.evaluate((inits) => inits.map((init) => {
    const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }), presses.map(([, init]) => init));
}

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
// The keys browsers and desktops navigate with, as their own guides list them: never the
// program's, whatever the PC gives.
const navigation = [/(^|\+)F(5|11|12)$/, /^Meta\+/, /^Control\+(Shift\+)?Key[RWTNL]$/,
  /^Control\+(Shift\+)?(Tab|PageUp|PageDown)$/, /^Alt\+(Shift\+)?Digit\d$/, /^Alt\+Arrow(Left|Right)$/,
  /^Control\+Alt\+(Shift\+)?F\d+$/];
// Whether the page hands the program a key the PC gives as `given` (character | scan << 8): a
// key without Ctrl, Alt or Meta that is no function key always; any other only where a
// character it gives (the character, or 0 and the code) is one the program acts on.
const reachesProgram = (press, given) => {
  if (navigation.some((keys) => keys.test(press))) return false;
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
    table.push([`Control+${name}`, pc(0, ctrl)]);
    table.push([`Alt+${name}`, pc(0, alt)]);
  }
  const handed = table.filter(([press, given]) => reachesProgram(press, given));
  // Alt+N (0 and 49, "1"), F9 ("C"), Shift+F1 ("T"), Ctrl+F6 ("c") ... are among them; Alt+1
  // ("x"), Shift+F5 ("X") and Ctrl+Page Down ("v") are the browser's.
  for (const press of ['Alt+KeyN', 'F9', 'Shift+F1', 'Control+Home', 'Control+F6'])
    assert.ok(handed.some(([p]) => p === press), press);
  for (const press of ['Alt+Digit1', 'Shift+F5', 'Control+PageDown', 'Control+F5'])
    assert.ok(!handed.some(([p]) => p === press), press);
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
    // Navigation keys, even where the PC gives the program a key it acts on.
    ['Shift+F5 (X)', { key: 'F5', code: 'F5', shiftKey: true }], ['Ctrl+F5', { key: 'F5', code: 'F5', ...ctrl }],
    ['Ctrl+Shift+F5', { key: 'F5', code: 'F5', shiftKey: true, ...ctrl }],
    ['Ctrl+Alt+F5', { key: 'F5', code: 'F5', altKey: true, ...ctrl }],
    ['Ctrl+Alt+F10 (q)', { key: 'F10', code: 'F10', altKey: true, ...ctrl }],
    ['Ctrl+Alt+F1', { key: 'F1', code: 'F1', altKey: true, ...ctrl }],
    ['Shift+F12', { key: 'F12', code: 'F12', shiftKey: true }],
    ['Ctrl+PageDown (v)', { key: 'PageDown', code: 'PageDown', ...ctrl }],
    ['Ctrl+PageUp', { key: 'PageUp', code: 'PageUp', ...ctrl }],
    ['Ctrl+Tab', { key: 'Tab', code: 'Tab', ...ctrl }], ['Ctrl+Shift+Tab', { key: 'Tab', code: 'Tab', shiftKey: true, ...ctrl }],
    ...[1, 2, 3, 9].map((n) => [`Alt+${n}`, { key: `${n}`, code: `Digit${n}`, altKey: true }]),
    ...'WTN'.split('').map((c) => [`Ctrl+${c}`, { key: c.toLowerCase(), code: `Key${c}`, ...ctrl }]),
    ['Ctrl+Shift+T', { key: 'T', code: 'KeyT', shiftKey: true, ...ctrl }],
    ['Alt+Enter', { key: 'Enter', code: 'Enter', altKey: true }],
    ['Meta+Alt+Shift+P', { key: 'P', code: 'KeyP', altKey: true, shiftKey: true, metaKey: true }],
  ];
  // With the PC's codes: Alt+N 0 and 49 "1", F9 0 and 67 "C", Ctrl+F6 0 and 99 "c".
  const program = [
    ['1', { key: '1', code: 'Digit1' }], ['q', { key: 'q', code: 'KeyQ' }],
    ['Q', { key: 'Q', code: 'KeyQ', shiftKey: true }], ['PageDown', { key: 'PageDown', code: 'PageDown' }],
    ['Insert', { key: 'Insert', code: 'Insert' }],
    ['Alt+N', { key: 'n', code: 'KeyN', altKey: true }], ['F9', { key: 'F9', code: 'F9' }],
    ['Ctrl+F6', { key: 'F6', code: 'F6', ...ctrl }],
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
    const native = runNative('1qQ<PgDn><Ins>1<F9>c<Esc>');
    await withPage('', '', async (page) => {
      const kept = await dispatchKeys(page, program);
      assert.deepEqual(program.filter((_, i) => !kept[i]).map(([name]) => name), []);
      await waitEnded(page);
      assert.equal(await page.evaluate(() => window.hypercube.exitCode), 0);
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });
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
      await page.keyboard.press('Alt+Shift+KeyF');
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

describe('the page\'s own keys', () => {
  test('are chords no browser or desktop takes, named in the tooltips and the guide from the program\'s table', async () => {
    await withPage('', '1', async (page) => {
      await waitIdle(page);
      const named = await page.evaluate(() => ({
        chords: window.hypercube.facts.hostChords,
        titles: Object.fromEntries([...document.querySelectorAll('[data-chord]')].map((e) => [e.dataset.chord, [e.title, e.getAttribute('aria-keyshortcuts')]])),
        guide: document.getElementById('chord-guide').textContent,
      }));
      assert.deepEqual(Object.keys(named.titles).sort(), ['capture', 'fullscreen', 'palette', 'screenshot']);
      for (const [what, chord] of Object.entries(named.chords)) {
        assert.match(chord, /^Alt\+Shift\+[A-Z]$/, what);
        if (named.titles[what]) assert.deepEqual(named.titles[what], [named.titles[what][0], chord], what);
        if (named.titles[what]) assert.ok(named.titles[what][0].endsWith(`(${chord})`), named.titles[what][0]);
        assert.ok(named.guide.includes(chord), `${chord} not in the guide`);
      }
      // Each does what it says, and the program never sees it.
      const [png] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+Shift+KeyP')]);
      assert.match(png.suggestedFilename(), /\.png$/);
      await page.keyboard.press('Alt+Shift+KeyG');
      const [gif] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+Shift+KeyG')]);
      assert.match(gif.suggestedFilename(), /\.gif$/);
      await waitIdle(page);
      assert.equal(await page.evaluate(() => window.hypercube.typed.length), 1);
    });
  });

  test('after a download the next key reaches the program, where the browser took the focus for it', async () => {
    const native = runNative('12');
    await withPage('', '1', async (page) => {
      await waitIdle(page);
      // As Firefox's downloads panel does: the keyboard goes elsewhere when a file arrives.
      await page.evaluate(() => {
        const panel = document.createElement('input');
        panel.id = 'downloads-panel';
        panel.setAttribute('aria-label', 'downloads');
        document.body.append(panel);
        const click = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function() {
          click.call(this);
          if (this.download) setTimeout(() => panel.focus(), 50);
        };
      });
      await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
      await page.waitForTimeout(400);
      await page.keyboard.press('Digit2');
      await waitIdle(page);
      assert.equal(await page.evaluate(() => document.getElementById('downloads-panel').value), '');
      assert.equal(differences(await readPicture(page), native.screen), '');
    });
  });
});
