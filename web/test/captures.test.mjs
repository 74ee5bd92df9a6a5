// Captures on the page: its GIF and PNG against the native --gif and --screenshot.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { browser, server, withPage } from './page_session.mjs';
import { decodeGif, decodePng, desktop, differences, openPage, pageFaults, runNative, typeScript, waitIdle } from './support.mjs';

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

// The native run reads a key, and shows a play back frame, every frame time of virtual time,
// and ends a second after its last picture. The page is given the same times by a clock the test
// moves: each key pressed when the native run reads it. Its files are then the native ones,
// whether the play back starts on a whole millisecond of the frame clock (the sixth key read,
// at 200 ms) or between two (the fifth, at 166.7 ms).
for (const keys of [['x', '1', '2', '3', 'X', 'c', '5', 'q'], ['x', '1', '2', 'X', 'c', '5', 'q']]) {
test(`the page's GIF is the native --gif byte for byte, its PNG the native --screenshot: ${keys.join('')}`, async () => {
  const native = runNative(keys.join(''), [], { gif: true });
  const session = await openPage(browser, server.origin, '', desktop, { clock: true });
  const { page } = session;
  try {
    await waitIdle(page);
    const fps = await page.evaluate(() => window.hypercube.facts.playbackFps);
    assert.equal(fps, 30, 'the frame clock the key scripts are chosen for');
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
    const [shot] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+Shift+KeyP')]);
    assert.match(shot.suggestedFilename(), /^hypercube-\d{4}\.png$/);
    const png = fs.readFileSync(await shot.path());
    assert.equal(differences(decodePng(png), native.screen), '');
    // Deflated by the browser, not stored: a fraction of the packed screen's bytes.
    const packed = ((native.screen.width + 7) >> 3) * native.screen.height;
    assert.ok(png.length * 4 < packed, `a PNG of ${png.length} bytes for ${packed} bytes of screen`);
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
}

test('a GIF keeps no frame shorter than two hundredths: quicker pictures are merged', async () => {
  await withPage('', '', async (page) => {
    await waitIdle(page);
    await page.keyboard.press('Alt+Shift+KeyG');
    await typeScript(page, '1111111111');
    await waitIdle(page);
    await page.waitForTimeout(100);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Alt+Shift+KeyG')]);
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
