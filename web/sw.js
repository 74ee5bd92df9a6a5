// The page offline: every file the page needs is kept in a cache named by the build's version and
// answered from there, so after one visit the page starts with the network off; the icons of
// the installed page are kept when the browser first asks for them (to install it), not on
// every first visit. A new version
// (a changed file changes this script, through VERSION) is fetched whole in the background and
// takes over once it is complete; a page that runs keeps the files it loaded, and the next start
// of the page is the new version (offline.js says so).
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const LATER = [@LATER@];
// Each file's SHA-256, so a copy the page handed over is taken only if it is this version's.
const DIGESTS = {@DIGESTS@};
const PREFIX = 'hypercube-';
const CACHE = PREFIX + VERSION;
const HANDED = PREFIX + 'handed';  // written by index.html

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const handed = await caches.open(HANDED);
    const digest = async (response) => Array.from(new Uint8Array(
      await crypto.subtle.digest('SHA-256', await response.arrayBuffer())),
      (byte) => byte.toString(16).padStart(2, '0')).join('');
    await Promise.all(FILES.map(async (file) => {
      // What the page has fetched already (the module, index.html), if it is this version's;
      // else from the browser's HTTP cache, checked with the server first ('no-cache': a 304
      // and no body when unchanged), so the new version is never mixed with an old file.
      const given = await handed.match(file);
      if (given && (await digest(given.clone())) === DIGESTS[file]) return cache.put(file, given);
      return cache.add(new Request(file, { cache: 'no-cache' }));
    }));
    await caches.delete(HANDED);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page under any query string is the one page.
  const key = request.mode === 'navigate' ? new URL('index.html', self.registration.scope) : url;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(key, { ignoreSearch: true });
    if (kept) return kept;
    const fetched = await fetch(request);
    if (fetched.ok && LATER.some((file) => url.pathname.endsWith('/' + file))) {
      await cache.put(key, fetched.clone());
    }
    return fetched;
  })());
});
