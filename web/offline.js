// Offline and installable: registers the service worker (sw.js). A new version it finds is
// announced in one line; the page that runs keeps the files it loaded, and the next start of
// the page is the new version, which says so.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  // Set from the announcement to the start that takes the new version.
  var TAKEN = 'hypercube-new-version';

  function storage(name, value) {
    try {
      if (value === undefined) return localStorage.getItem(name);
      if (value === null) localStorage.removeItem(name); else localStorage.setItem(name, value);
    } catch (e) { /* no storage: no notice */ }
    return null;
  }

  // One line at the foot of the page, read out by a screen reader; a tap puts it away.
  function notice(text) {
    var show = function () {
      var line = document.getElementById('notice');
      if (!line) {
        line = document.createElement('p');
        line.id = 'notice';
        line.setAttribute('role', 'status');
        line.style.cssText = 'position:fixed;left:0;right:0;bottom:0;margin:0;padding:0.6em 1em;' +
          'background:#222;color:#eee;font:14px/1.4 sans-serif;white-space:nowrap;' +
          'overflow:hidden;text-overflow:ellipsis;z-index:10';
        line.addEventListener('click', function () { line.hidden = true; });
        document.body.appendChild(line);
      }
      line.textContent = text;
      line.hidden = false;
    };
    if (document.body) show(); else document.addEventListener('DOMContentLoaded', show);
  }

  if (storage(TAKEN)) {
    storage(TAKEN, null);
    notice('Updated to the new version of the page.');
  }
  // A page served by a worker: another worker taking over is another version.
  if (navigator.serviceWorker.controller) {
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      storage(TAKEN, '1');
      notice('A new version of the page is ready: it starts the next time the page opens.');
    });
  }
  // Once the page has what it needs (the module fetched and started), so the worker takes each
  // file from the HTTP cache rather than downloading it beside the page.
  function register() {
    navigator.serviceWorker.register('sw.js').catch(function () {
      /* no worker (e.g. a file: page): the page works online */
    });
  }
  var started = function () {
    if (!window.hypercube) return setTimeout(started, 50);
    // The module the page handed over (index.html) is in place first.
    Promise.resolve(window.hypercubeHanded).then(register);
  };
  if (document.readyState === 'complete') started();
  else window.addEventListener('load', started);
})();
