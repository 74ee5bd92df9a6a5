// A clock the test holds, put into the page before its own scripts (as Playwright's clock is in
// Chromium): performance.now, Date.now, the timers and animation frames run on it. It follows
// real time until window.heldClock.hold(), then moves only by heldClock.runFor(ms), which fires
// every timer due on the way in order of time.
(function () {
  'use strict';
  var realNow = performance.now.bind(performance);
  var realDate = Date.now;
  var realSetTimeout = window.setTimeout.bind(window);
  var startReal = realNow();
  var startDate = realDate();
  var now = 0;
  var held = false;
  var timers = [];
  var nextId = 1;
  var pumping = false;

  function schedule(callback, delay, args, every) {
    var id = nextId++;
    var wait = Math.max(0, Number(delay) || 0);
    timers.push({ id: id, due: now + wait, callback: callback, args: args, every: every ? Math.max(1, wait) : 0 });
    pump();
    return id;
  }
  function cancel(id) {
    timers = timers.filter(function (t) { return t.id !== id; });
  }
  function nextDue(limit) {
    var best = null;
    timers.forEach(function (t) {
      if (t.due <= limit && (!best || t.due < best.due || (t.due === best.due && t.id < best.id))) best = t;
    });
    return best;
  }
  function fire(timer) {
    if (timer.due > now) now = timer.due;
    if (timer.every) timer.due += timer.every; else cancel(timer.id);
    var callback = timer.callback;
    if (typeof callback === 'function') callback.apply(window, timer.args);
  }
  // Running free: real time drives the clock.
  function pump() {
    if (held || pumping) return;
    pumping = true;
    realSetTimeout(function () {
      pumping = false;
      if (held) return;
      var target = realNow() - startReal;
      for (var t = nextDue(target); t && !held; t = nextDue(target)) fire(t);
      if (!held && target > now) now = target;
      if (timers.length) pump();
    }, 1);
  }

  performance.now = function () { return held ? now : Math.max(now, realNow() - startReal); };
  Date.now = function () { return startDate + Math.floor(performance.now()); };
  window.setTimeout = function (callback, delay) {
    return schedule(callback, delay, Array.prototype.slice.call(arguments, 2), false);
  };
  window.setInterval = function (callback, delay) {
    return schedule(callback, delay, Array.prototype.slice.call(arguments, 2), true);
  };
  window.clearTimeout = window.clearInterval = cancel;
  window.requestAnimationFrame = function (callback) {
    return schedule(function () { callback(performance.now()); }, 16, [], false);
  };
  window.cancelAnimationFrame = cancel;

  window.heldClock = {
    hold: function () {
      if (!held) now = Math.max(now, realNow() - startReal);
      held = true;
    },
    // Fires each timer due within `ms`, letting the page's promises settle after each.
    runFor: async function (ms) {
      var target = now + ms;
      for (var t = nextDue(target); t; t = nextDue(target)) {
        fire(t);
        await null;
      }
      now = target;
      return now;
    }
  };
})();
