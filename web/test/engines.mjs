// The page in the two other engines, each as Debian packages it: Firefox ESR over WebDriver
// BiDi (puppeteer-core, no driver of its own), and WebKitGTK's MiniBrowser through
// WebKitWebDriver (plain WebDriver over HTTP, on a virtual X server of its own). Each page is
// handed over with the few calls of Playwright's page that support.mjs uses (evaluate,
// waitForFunction, keyboard, click, goto), so the same helpers read both.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import puppeteer from 'puppeteer-core';

import { patience } from './support.mjs';

function onPath(name, fallback = []) {
  for (const candidate of [name, ...fallback]) {
    try {
      if (candidate.startsWith('/')) {
        if (fs.existsSync(candidate)) return candidate;
        continue;
      }
      return execFileSync('sh', ['-c', `command -v ${candidate}`]).toString().trim();
    } catch {
      // the next one
    }
  }
  throw new Error(`${name} is not installed (scripts/deps.sh webtest installs it)`);
}

// Polled from here, not in the page: a page whose clock the test holds still must not hold
// the waiting too.
async function pollUntil(evaluate, fn, arg, timeout) {
  const until = Date.now() + (timeout ?? patience);
  for (;;) {
    const value = await evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${fn}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

async function firefox() {
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.FIREFOX || onPath('firefox-esr', ['firefox']),
    headless: true, protocolTimeout: patience,
  });
  return {
    name: 'Firefox',
    version: await browser.version(),
    async newPage() {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 960, height: 760 });
      page.setDefaultTimeout(patience);
      const evaluate = (fn, arg) => page.evaluate(fn, arg);
      return {
        goto: (url) => page.goto(url, { waitUntil: 'load' }),
        evaluate,
        waitForFunction: (fn, arg, options = {}) => pollUntil(evaluate, fn, arg, options.timeout),
        keyboard: { type: (text) => page.keyboard.type(text), press: (key) => page.keyboard.press(key) },
        click: (selector) => page.click(selector),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// WebDriver's codes of the keys support.mjs presses by name.
const webdriverKeys = {
  Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', ArrowUp: '\uE013',
  ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014', Home: '\uE011', End: '\uE010',
  PageUp: '\uE00E', PageDown: '\uE00F', Insert: '\uE016', Delete: '\uE017',
};
for (let n = 1; n <= 12; ++n) webdriverKeys[`F${n}`] = String.fromCharCode(0xE031 + n - 1);

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// A process that must not outlive the test run.
function child(command, args, options) {
  const process_ = spawn(command, args, options);
  const stop = () => {
    if (process_.exitCode === null && process_.signalCode === null) process_.kill();
  };
  process.once('exit', stop);
  return { process: process_, stop };
}

async function webkit() {
  const driver = onPath('WebKitWebDriver');
  const miniBrowser = process.env.MINIBROWSER || onPath('MiniBrowser', [
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    '/usr/libexec/webkit2gtk-4.1/MiniBrowser']);
  // The X server takes the first free display and says which on a descriptor of ours.
  const xvfb = child(onPath('Xvfb'), ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    xvfb.process.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.process.stdio[3].once('data', (data) => resolve(`:${data.toString().trim()}`));
  });
  const port = await freePort();
  const server = child(driver, [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'ignore', 'ignore'],
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) {
      throw new Error(`WebDriver ${path}: ${answer.value.error}: ${answer.value.message}`);
    }
    return answer.value;
  };
  for (let tries = 0; ; ++tries) {
    try {
      await call('GET', '/status');
      break;
    } catch (error) {
      if (tries > 200) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  let version = '';
  return {
    name: 'WebKitGTK',
    get version() { return version; },
    async newPage() {
      // A session is a browser of its own, with nothing kept from another.
      const session = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] } } },
      });
      version = session.capabilities.browserVersion;
      const id = `/session/${session.sessionId}`;
      await call('POST', `${id}/window/rect`, { width: 960, height: 760 });
      await call('POST', `${id}/timeouts`, { script: patience, pageLoad: patience });
      const evaluate = (fn, arg) => call('POST', `${id}/execute/sync`, {
        script: `return (${fn}).apply(null, arguments);`, args: arg === undefined ? [] : [arg],
      });
      const keys = (values) => call('POST', `${id}/actions`, {
        actions: [{ type: 'key', id: 'keyboard', actions: values.flatMap((value) => [
          { type: 'keyDown', value }, { type: 'keyUp', value }]) }],
      });
      return {
        goto: (url) => call('POST', `${id}/url`, { url }),
        evaluate,
        waitForFunction: (fn, arg, options = {}) => pollUntil(evaluate, fn, arg, options.timeout),
        keyboard: {
          type: (text) => keys([...text]),
          press: (key) => {
            if (!webdriverKeys[key] && key.length !== 1) throw new Error(`no WebDriver key for ${key}`);
            return keys([webdriverKeys[key] || key]);
          },
        },
        click: async (selector) => {
          const element = await call('POST', `${id}/element`, { using: 'css selector', value: selector });
          await call('POST', `${id}/element/${Object.values(element)[0]}/click`, {});
        },
        close: () => call('DELETE', id),
      };
    },
    close: async () => {
      server.stop();
      xvfb.stop();
    },
  };
}

export const engines = { Firefox: firefox, WebKitGTK: webkit };
