// The page under the largest link a key script allows (?keys=<1*8388608>) in headless Chromium:
// how long the whole script takes, and how long the page holds the browser at a time, read off
// a zero-delay timer that the page starts before the program (each gap is one task of the
// page's, or the clamp of a chained timer). The budget the page keeps is 50 ms a task.
import { launchBrowser, startServer, desktop } from './test/support.mjs';

const keys = '<1*8388608>';
const server = await startServer();
const browser = await launchBrowser();
try {
  const context = await browser.newContext(desktop);
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.gaps = [];
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      window.gaps.push(now - last);
      last = now;
      setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
  });
  const start = Date.now();
  await page.goto(`${server.origin}/?keys=${encodeURIComponent(keys)}`);
  await page.waitForFunction(() => window.hypercube && window.hypercube.state === 'key' &&
    window.hypercube.typed.length > 0, null, { timeout: 3600000, polling: 500 });
  const seconds = (Date.now() - start) / 1000;
  const r = await page.evaluate(() => {
    const g = window.gaps.slice().sort((a, b) => a - b);
    return { tasks: g.length, longest: g.at(-1), p99: g[Math.floor(g.length * 0.99)], typed: window.hypercube.typed.length };
  });
  console.log(`${keys}: ${r.typed} keys in ${seconds.toFixed(1)} s; the page held the browser at most ` +
    `${r.longest.toFixed(0)} ms at a time (99 % of ${r.tasks} gaps under ${r.p99.toFixed(0)} ms), against a budget of 50 ms`);
} finally {
  await browser.close();
  await server.close();
}
