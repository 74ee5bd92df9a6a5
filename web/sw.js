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
const PREFIX = 'hypercube-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // From the browser's HTTP cache, which holds what the page itself has just fetched, but
    // each file checked with the server first ('no-cache': a 304 and no body when unchanged),
    // so the new version is never mixed with an old file nor downloaded twice.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' })));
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
