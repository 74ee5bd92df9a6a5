// One browser and one server for a test file, and the page opened, typed at and checked for
// faults: every test file that opens the page imports this.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import {
  desktop, differences, launchBrowser, openPage, pageFaults, readPicture, runNative, startServer,
  typeScript, waitIdle, patience,
} from './support.mjs';

export let server;
export let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page, types the keys, and hands the idle page to `check`; then makes sure the
// page did nothing it must not.
export async function withPage(query, keys, check, device = desktop) {
  const session = await openPage(browser, server.origin, query, device);
  try {
    // Started: waiting for a key, or already ended (a refused query, a failed start).
    await session.page.waitForFunction(
      () => window.hypercube.idle() || window.hypercube.state === 'ended', null, { timeout: patience });
    await typeScript(session.page, keys);
    await check(session.page, session);
  } finally {
    await session.context.close();
  }
  assert.deepEqual(pageFaults(session, server.origin), []);
}

export async function assertSameScreen(query, keys, nativeArgs = [], phosphor = undefined) {
  const native = runNative(keys, nativeArgs);
  await withPage(query, keys, async (page) => {
    await waitIdle(page);
    const web = await readPicture(page, phosphor);
    assert.equal(web.odd, 0, 'pixels neither black nor the phosphor colour');
    assert.equal(differences(web, native.screen), '');
  });
}
