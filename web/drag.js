// Turning the figure by dragging the picture: the program's own table and rule
// (src/platform/keys/drag_keys.hpp, through hc_drag) make the pointer's path into rotation
// keys, typed as the pad types them, and the pad lights each key it types. One finger or the
// mouse turns against z; Shift with the mouse against t. A finger turns once it has gone
// further across than up or down: a swipe up or down scrolls the page, and a second finger
// ends the turn, as two fingers zoom (the picture leaves both to the browser, touch-action).
// A tap turns nothing; where the program waits for any key (the about box) it is that key.

mergeInto(LibraryManager.library, {
  $Drag__deps: ['$HC', '$Page'],
  $Drag: {
    pointers: null,  // the pointers down on the picture, by id: where each went down (a Map)
    lead: null,      // the pointer whose moves turn the figure
    turning: false,  // the lead's way is decided: it turns
    moved: false,    // the lead has gone further than a tap does

    start: function() {
      Drag.pointers = new Map();
      var monitor = Page.element('monitor');
      if (!monitor) return;
      monitor.addEventListener('pointerdown', Drag.down);
      monitor.addEventListener('pointermove', Drag.move);
      monitor.addEventListener('pointerup', Drag.up);
      monitor.addEventListener('pointercancel', Drag.cancel);
      Drag.describe();
    },

    begin: function(fourth, x, y) {
      // The picture's 4:3 part of the monitor, where the text screen lies too.
      var width = Page.element('display').getBoundingClientRect().width;
      _hc_drag(fourth ? 3 : 2, width, x, y);
      Drag.turning = true;
    },

    stop: function() {
      if (Drag.turning) _hc_drag(0, 0, 0, 0);
      Drag.turning = false;
      Drag.lead = null;
    },

    down: function(e) {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      Drag.pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (Drag.pointers.size > 1) {
        Drag.stop();  // two fingers are the browser's
        return;
      }
      Drag.lead = e.pointerId;
      Drag.moved = false;
      Drag.turning = false;
      if (e.pointerType === 'mouse') {
        try { e.currentTarget.setPointerCapture(e.pointerId); } catch (error) { /* already gone */ }
        Drag.begin(e.shiftKey, e.clientX, e.clientY);
      }
    },

    move: function(e) {
      if (e.pointerId !== Drag.lead) return;
      var at = Drag.pointers.get(e.pointerId);
      var dx = e.clientX - at.x, dy = e.clientY - at.y;
      if (Math.hypot(dx, dy) >= HC.facts().drag.slop) Drag.moved = true;
      if (!Drag.turning) {
        if (!Drag.moved) return;
        if (Math.abs(dy) >= Math.abs(dx)) {
          Drag.lead = null;  // a swipe up or down: the page scrolls
          return;
        }
        Drag.begin(false, at.x, at.y);
      }
      e.preventDefault();
      var keys = UTF8ToString(_hc_drag(1, 0, e.clientX, e.clientY));
      for (var i = 0; i < keys.length; ++i) {
        Page.pushScript(keys[i]);
        Drag.light(keys[i]);
      }
    },

    up: function(e) {
      if (!Drag.pointers.delete(e.pointerId) || e.pointerId !== Drag.lead) return;
      var tap = !Drag.moved;
      Drag.stop();
      // Where the program waits for any key, a tap on the picture is one.
      if (tap && HC.state === 'poll') Page.pushScript(' ');
    },

    cancel: function(e) {
      Drag.pointers.delete(e.pointerId);
      if (e.pointerId === Drag.lead) Drag.stop();
    },

    // The pad's button of a key lights for a moment, so the user sees which key a drag types.
    light: function(key) {
      var button = document.querySelector('#pad button[data-key="' + key + '"]');
      if (!button) return;
      button.classList.add('lit');
      clearTimeout(button.litTimer);
      button.litTimer = setTimeout(function() { button.classList.remove('lit'); }, 250);
    },

    // The guide's line on dragging, from the same table.
    describe: function() {
      var line = Page.element('drag-guide');
      var drag = HC.facts().drag;
      if (!line || !drag) return;
      var ways = function(keys) {
        return ['right', 'left', 'down', 'up'].map(function(way) {
          return way + ' ' + keys[way].toUpperCase();
        }).join(', ');
      };
      line.textContent = 'Drag the picture to turn it, one key for each 1/24 of its width: ' +
        ways(drag.space) + '; with Shift and the mouse, ' + ways(drag.fourth) +
        '. A finger turns it once it goes across: a swipe up or down scrolls the page, and ' +
        'two fingers zoom. A tap turns nothing, but closes the about box; the key pad lights ' +
        'the keys a drag types.';
    }
  }
});
