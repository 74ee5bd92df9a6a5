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

  // A line in the bar, above the status line, read out by a screen reader: whole on any
  // screen, with a Reload where the new version waits and a Close.
  function notice(text, reload) {
    var show = function () {
      var line = document.getElementById('notice');
      if (!line) {
        line = document.createElement('div');
        line.id = 'notice';
        line.setAttribute('role', 'status');
        var bar = document.getElementById('bar');
        if (bar) bar.insertBefore(line, bar.firstChild); else document.body.appendChild(line);
      }
      line.textContent = '';
      var said = document.createElement('span');
      said.textContent = text;
      line.appendChild(said);
      var button = function (label, action) {
        var b = document.createElement('button');
        b.type = 'button';
        b.textContent = label;
        b.addEventListener('click', action);
        line.appendChild(b);
      };
      if (reload) button('Reload', function () { location.reload(); });
      button('Close', function () { line.hidden = true; });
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
      notice('A new version of the page is ready: it starts the next time the page opens.', true);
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
