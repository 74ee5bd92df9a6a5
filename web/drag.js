// Turning the figure by dragging the picture: the program's own table and rule
// (src/platform/keys/drag_keys.hpp, through hc_drag) make the pointer's path into rotation
// keys, typed as the pad types them, and the pad lights each key it types. One finger or the
// mouse turns against z; two fingers, or Shift with the mouse, against t. A tap turns nothing.

mergeInto(LibraryManager.library, {
  $Drag__deps: ['$HC', '$Page'],
  $Drag: {
    pointers: null,  // the pointers down on the picture, by id: their last position (a Map)
    lead: null,           // the pointer whose moves turn the figure

    start: function() {
      Drag.pointers = new Map();
      var monitor = Page.element('monitor');
      if (!monitor) return;
      monitor.addEventListener('pointerdown', Drag.down);
      monitor.addEventListener('pointermove', Drag.move);
      ['pointerup', 'pointercancel'].forEach(function(type) {
        monitor.addEventListener(type, Drag.up);
      });
      Drag.describe();
    },

    // Begins (again) at the lead pointer's place, against t once two fingers are down.
    begin: function(shift) {
      var at = Drag.pointers.get(Drag.lead);
      var fourth = shift || Drag.pointers.size > 1;
      // The picture's 4:3 part of the monitor, where the text screen lies too.
      var width = Page.element('display').getBoundingClientRect().width;
      _hc_drag(fourth ? 3 : 2, width, at.x, at.y);
    },

    down: function(e) {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      Drag.pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (Drag.lead === null) Drag.lead = e.pointerId;
      try { e.currentTarget.setPointerCapture(e.pointerId); } catch (error) { /* already gone */ }
      Drag.begin(e.shiftKey);
    },

    move: function(e) {
      if (!Drag.pointers.has(e.pointerId)) return;
      Drag.pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      if (e.pointerId !== Drag.lead) return;
      e.preventDefault();
      var keys = UTF8ToString(_hc_drag(1, 0, e.clientX, e.clientY));
      for (var i = 0; i < keys.length; ++i) {
        Page.pushScript(keys[i]);
        Drag.light(keys[i]);
      }
    },

    up: function(e) {
      if (!Drag.pointers.delete(e.pointerId)) return;
      if (e.pointerId === Drag.lead) {
        _hc_drag(0, 0, 0, 0);
        Drag.lead = Drag.pointers.size ? Drag.pointers.keys().next().value : null;
        if (Drag.lead !== null) Drag.begin(false);
      } else if (Drag.lead !== null) {
        Drag.begin(false);  // back to one finger
      }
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
        ways(drag.space) + '; with two fingers, or Shift and the mouse, ' + ways(drag.fourth) +
        '. A tap turns nothing; the key pad lights the keys a drag types.';
    }
  }
});
