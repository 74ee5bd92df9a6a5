// The page's half of the web host: canvas, keyboard, key pad, Web Audio and the console
// lines. The C++ half calls the hc_* functions; those that wait unwind to the browser and
// resume the program when their key or timer comes.
//
// window.hypercube tells a test what the program is doing: state is "running", "key"
// (waiting for a key, also to end a console line), "poll" (asking whether a key is there) or
// "ended"; idle() is true when it waits for input, no typed key is left over and the canvas
// shows the latest picture; tones lists the tones started, heard or not, typed the keys the
// program has taken, runs the runs started since the page opened.

mergeInto(LibraryManager.library, {
  $HC: {
    colour: null,  // the phosphor, given by hc_start
    queue: [],
    waiter: null,
    // Set when the machine is to boot afresh; every wait then returns -1 and the C++ half
    // unwinds the program.
    restartPending: false,
    restartWaiter: null,
    state: 'running',
    exitCode: null,
    tones: [],
    audio: null,
    oscillator: null,
    canvas: null,
    context: null,
    image: null,
    pixels: null,
    lut: null,
    bits: null,
    words: null,
    width: 0,
    height: 0,
    stride: 0,
    dirtyTop: -1,
    dirtyBottom: -1,
    paintScheduled: false,
    playbackDue: null,
    playbackTimes: [],
    firstPicture: null,  // performance.now() when the first picture waited for the user
    consoleText: '',
    repeat: null,
    // Every key the program has taken since its start, as character | scan << 8.
    typed: [],
    runs: 0,

    element: function(id) {
      return document.getElementById(id);
    },

    setStatus: function(text) {
      var status = HC.element('status');
      if (status) status.textContent = text;
    },

    renderConsole: function() {
      var pre = HC.element('console');
      if (pre) pre.textContent = HC.consoleText;
    },

    // A browser key as the PC keyboard gives it, by the program's own key table: [character,
    // scan]; [] when the key is taken but gives nothing; null when the browser keeps it.
    translate: function(e) {
      if (e.metaKey) return null;
      var altGraph = !!(e.getModifierState && e.getModifierState('AltGraph'));
      var numLock = !!(e.getModifierState && e.getModifierState('NumLock'));
      stringToUTF8(e.code || '', _hc_key_text(0), 32);
      stringToUTF8(e.key || '', _hc_key_text(1), 32);
      var key = _hc_translate_key((e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                                  (altGraph ? 8 : 0) | (numLock ? 16 : 0));
      if (key === -1) return null;
      if (key === -2) return [];
      return [key & 0xff, key >> 8];
    },

    // Shortcuts of the browser itself. None of them gives a character or code that the
    // program acts on (F5 is 0 and 63, Ctrl+R the character 18, Tab 9, ...), so the page
    // leaves them to the browser; only the about box, which any key closes, would see them.
    browserKey: function(e) {
      var ctrl = e.ctrlKey, alt = e.altKey, shift = e.shiftKey;
      var plain = !ctrl && !alt && !e.metaKey;
      if (plain && !shift && (e.key === 'F5' || e.key === 'F11' || e.key === 'F12')) return true;
      if (plain && e.key === 'Tab') return true;
      if (alt && !ctrl && !shift && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) return true;
      if (alt && !ctrl && !shift && e.code === 'KeyD') return true;
      if (ctrl && !alt) {
        var code = e.code;
        if (!shift && ['KeyR', 'KeyL', 'KeyF', 'KeyP', 'Equal', 'Minus', 'Digit0', 'NumpadAdd',
                       'NumpadSubtract', 'Numpad0'].indexOf(code) >= 0) return true;
        if (!shift && (e.key === '=' || e.key === '+' || e.key === '-' || e.key === '0')) return true;
        if (shift && (code === 'KeyR' || code === 'KeyI' || code === 'KeyJ' || e.key === '+')) return true;
      }
      return false;
    },

    // Keys for the page itself, never for the program.
    hostKey: function(e) {
      if (e.altKey && !e.ctrlKey && e.key === 'Enter') {
        HC.toggleFullscreen();
        return true;
      }
      if (e.ctrlKey && e.key === 'F5') {
        // As in the window: Ctrl+F5 a PNG, Ctrl+Alt+F5 or Ctrl+Shift+F5 a GIF capture.
        if (e.altKey || e.shiftKey) HC.toggleCapture(); else HC.downloadPicture();
        return true;
      }
      return false;
    },

    // The GIF capture: every picture the program shows, each lasting until the next one, in
    // hundredths of a second from the start. A GIF cannot show a picture for less than two
    // hundredths (viewers slow such frames down), so a picture that comes sooner takes the
    // place of the one before and inherits its start: the total time stays.
    capture: null,

    toggleCapture: function() {
      if (HC.capture) {
        HC.stopCapture();
        return;
      }
      if (!HC.width) return;
      HC.capture = { width: HC.width, height: HC.height, stride: HC.stride, start: performance.now(),
                     frames: [], pending: HC.bits.slice(), pendingCs: 0 };
      HC.showCapture();
    },

    centiseconds: function(time) {
      return Math.round((time - HC.capture.start) / 10);
    },

    // The picture now on the canvas, shown from `time` on.
    captureFrame: function(time) {
      var c = HC.capture;
      if (!c || c.width !== HC.width || c.height !== HC.height) return;
      var cs = HC.centiseconds(time);
      if (cs - c.pendingCs >= 2) {
        c.frames.push({ bits: c.pending, delay: cs - c.pendingCs });
        c.pendingCs = cs;
      }
      c.pending = HC.bits.slice();
    },

    stopCapture: function() {
      var c = HC.capture;
      HC.capture = null;
      HC.showCapture();
      var end = Math.round((performance.now() - c.start) / 10);
      c.frames.push({ bits: c.pending, delay: Math.max(2, end - c.pendingCs) });
      HC.download(new Blob([HC.encodeGif(c)], { type: 'image/gif' }), HC.pictureName('gif'));
    },

    showCapture: function() {
      var button = HC.element('capture');
      if (!button) return;
      button.setAttribute('aria-pressed', HC.capture ? 'true' : 'false');
      button.textContent = HC.capture ? 'Stop GIF' : 'Record GIF';
    },

    // An animated GIF, white on black, looping, one whole picture a frame.
    encodeGif: function(c) {
      var out = [];
      var byte = function(b) { out.push(b & 255); };
      var word = function(w) { byte(w); byte(w >> 8); };
      var text = function(t) { for (var i = 0; i < t.length; ++i) byte(t.charCodeAt(i)); };
      text('GIF89a');
      word(c.width);
      word(c.height);
      byte(0x80);  // a global colour table of two entries
      byte(0);
      byte(0);
      [0, 0, 0, 255, 255, 255].forEach(byte);
      text('\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00');
      c.frames.forEach(function(frame) {
        var delay = frame.delay;
        while (delay > 0) {
          var part = Math.min(delay, 65535);
          delay -= part;
          text('\x21\xf9\x04\x00');
          word(part);
          byte(0);
          byte(0);
          byte(0x2c);
          word(0);
          word(0);
          word(c.width);
          word(c.height);
          byte(0);
          HC.lzw(frame.bits, c, out);
        }
      });
      byte(0x3b);
      return new Uint8Array(out);
    },

    // The picture's pixels (0 or 1, rows top to bottom) as GIF's LZW data in sub-blocks.
    lzw: function(bits, c, out) {
      var minimum = 2, clear = 4, end = 5;
      var codes = new Map(), next = 6, size = 3;
      var block = [], accumulator = 0, count = 0;
      var emit = function(code) {
        accumulator |= code << count;
        count += size;
        while (count >= 8) {
          block.push(accumulator & 255);
          accumulator >>>= 8;
          count -= 8;
          if (block.length === 255) {
            out.push(255);
            for (var i = 0; i < 255; ++i) out.push(block[i]);
            block = [];
          }
        }
      };
      out.push(minimum);
      emit(clear);
      var prefix = -1;
      for (var y = 0; y < c.height; ++y) {
        var row = y * c.stride;
        for (var x = 0; x < c.width; ++x) {
          var pixel = (bits[row + (x >> 3)] >> (7 - (x & 7))) & 1;
          if (prefix < 0) {
            prefix = pixel;
            continue;
          }
          var key = prefix * 2 + pixel;
          var known = codes.get(key);
          if (known !== undefined) {
            prefix = known;
            continue;
          }
          emit(prefix);
          if (next === 4096) {
            emit(clear);
            codes.clear();
            next = 6;
            size = 3;
          } else {
            codes.set(key, next);
            if (next === (1 << size) && size < 12) ++size;
            ++next;
          }
          prefix = pixel;
        }
      }
      emit(prefix);
      emit(end);
      if (count > 0) block.push(accumulator & 255);
      if (block.length) {
        out.push(block.length);
        for (var i = 0; i < block.length; ++i) out.push(block[i]);
      }
      out.push(0);
    },

    // A control of the page that has the focus keeps the keys it acts on.
    controlKey: function(e) {
      var target = e.target;
      if (!target || !target.tagName) return false;
      var tag = target.tagName;
      if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA') return true;
      return (tag === 'BUTTON' || tag === 'SUMMARY' || tag === 'A') &&
             (e.key === 'Enter' || e.key === ' ') && !e.ctrlKey && !e.altKey;
    },

    onKeyDown: function(e) {
      HC.unlockAudio(e);
      if (HC.browserKey(e) || HC.controlKey(e)) return;
      if (HC.hostKey(e)) {
        e.preventDefault();
        return;
      }
      if (HC.state === 'ended') return;
      var key = HC.translate(e);
      if (!key) return;
      e.preventDefault();
      if (key.length) HC.push(key[0] | (key[1] << 8));
    },

    push: function(key) {
      if (HC.state === 'ended') return;
      if (HC.waiter) {
        var wake = HC.waiter;
        HC.waiter = null;
        HC.state = 'running';
        // Resumed from a task of its own, not inside the key event.
        setTimeout(function() { wake(key); }, 0);
        return;
      }
      HC.queue.push(key);
    },

    // Keys of a key script (as --keys writes them) into the queue; the error text, else ''.
    scriptKeys: [],
    scriptError: '',
    pushScript: function(script) {
      HC.scriptKeys = [];
      HC.scriptError = '';
      var size = lengthBytesUTF8(script) + 1;
      var text = _malloc(size);
      stringToUTF8(script, text, size);
      _hc_parse_script(text, size - 1);
      _free(text);
      if (HC.scriptError) return HC.scriptError;
      HC.scriptKeys.forEach(HC.push);
      return '';
    },

    // The key pad: a press types its key at once, a held rotation key repeats as a PC's
    // keyboard does (half a second, then about eleven a second).
    padPress: function(button) {
      HC.pushScript(button.dataset.key);
    },

    padStop: function() {
      if (HC.repeat) clearTimeout(HC.repeat);
      HC.repeat = null;
    },

    setupPad: function() {
      var pad = HC.element('pad');
      if (!pad) return;
      pad.addEventListener('pointerdown', function(e) {
        var button = e.target.closest('button[data-key]');
        if (!button || e.button !== 0) return;
        e.preventDefault();
        HC.unlockAudio(e);
        HC.padStop();
        HC.padPress(button);
        if (!button.hasAttribute('data-repeat')) return;
        var again = function(delay) {
          HC.repeat = setTimeout(function() {
            HC.padPress(button);
            again(92);
          }, delay);
        };
        again(500);
      });
      ['pointerup', 'pointercancel'].forEach(function(type) {
        pad.addEventListener(type, HC.padStop);
      });
      // A mouse that slides off the button lets go of it.
      pad.addEventListener('pointerout', function(e) {
        var button = e.target.closest('button[data-key]');
        if (button && !button.contains(e.relatedTarget)) HC.padStop();
      });
      // A press from the keyboard (Enter or Space on a focused button) is a click of detail 0.
      pad.addEventListener('click', function(e) {
        var button = e.target.closest('button[data-key]');
        if (button && e.detail === 0) HC.padPress(button);
      });
      pad.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      var toggle = HC.element('pad-toggle');
      var stored = null;
      try { stored = localStorage.getItem('hypercube.pad'); } catch (error) { /* private mode */ }
      var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      HC.showPad(stored === null ? coarse : stored === 'shown');
      if (toggle) toggle.addEventListener('click', function() {
        var shown = !HC.element('page').classList.contains('pad');
        HC.showPad(shown);
        try { localStorage.setItem('hypercube.pad', shown ? 'shown' : 'hidden'); } catch (error) { /* private mode */ }
      });
    },

    showPad: function(shown) {
      HC.element('page').classList.toggle('pad', shown);
      var toggle = HC.element('pad-toggle');
      if (toggle) toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
    },

    setupBar: function() {
      var on = function(id, action) {
        var button = HC.element(id);
        if (button) button.addEventListener('click', action);
      };
      on('fullscreen', HC.toggleFullscreen);
      on('screenshot', HC.downloadPicture);
      on('again', HC.restart);
      on('copy-link', HC.copyLink);
      on('capture', HC.toggleCapture);
      var palette = HC.element('choice-palette');
      if (palette) palette.addEventListener('change', function() { HC.choose('palette', palette.value); });
      var adapter = HC.element('choice-adapter');
      if (adapter) adapter.addEventListener('change', function() { HC.choose('adapter', adapter.value); });
      var memory = HC.element('choice-memory');
      if (memory) memory.addEventListener('change', function() { HC.choose('memory', memory.value); });
    },

    // The choices live in the query string, so the address bar describes what is shown, and
    // in localStorage as the next visit's defaults.
    storedChoices: function() {
      try {
        return JSON.parse(localStorage.getItem('hypercube.choices') || '{}') || {};
      } catch (error) {
        return {};
      }
    },

    // The query string with one choice set (or taken out when `value` is empty); the other
    // parts stay as they are written, byte for byte (a link's keys may hold any byte).
    withChoice: function(search, name, value) {
      var parts = search.replace(/^\?/, '').split('&').filter(function(part) {
        try {
          return part && decodeURIComponent(part.split('=')[0].replace(/\+/g, ' ')) !== name;
        } catch (error) {
          return true;  // not ours to mend: the page refuses it with its message
        }
      });
      if (value !== '' && value !== null) parts.push(name + '=' + encodeURIComponent(value));
      return parts.length ? '?' + parts.join('&') : '';
    },

    choose: function(name, value) {
      // The keys go back to the program once a choice is made.
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      if ((value || null) === new URLSearchParams(window.location.search).get(name)) return;
      var search = HC.withChoice(window.location.search, name, value);
      // A changed machine restarts the program: asked first while it runs.
      var machine = name !== 'palette';
      if (machine && HC.state !== 'ended' &&
          !window.confirm('Restart the program with the new ' + name + '? What it shows now is lost.')) {
        HC.showChoices();
        return;
      }
      history.replaceState(null, '', window.location.pathname + search);
      var stored = HC.storedChoices();
      if (value === '' || value === null) delete stored[name]; else stored[name] = value;
      try { localStorage.setItem('hypercube.choices', JSON.stringify(stored)); } catch (error) { /* private mode */ }
      if (machine) {
        HC.restart();
      } else {
        var text = _malloc(16);
        stringToUTF8(value, text, 16);
        var rgb = _hc_palette_colour(text);
        _free(text);
        if (rgb >= 0) HC.setPhosphor([rgb >> 16, (rgb >> 8) & 255, rgb & 255]);
      }
    },

    // A new phosphor colour for what is shown, no restart.
    setPhosphor: function(colour) {
      HC.colour = colour;
      document.documentElement.style.setProperty('--phosphor', 'rgb(' + colour.join(',') + ')');
      if (!HC.width) return;
      HC.lut = HC.makeLut(colour);
      HC.dirtyTop = 0;
      HC.dirtyBottom = HC.height - 1;
      HC.flush();
    },

    // The controls show the choices of the query string.
    showChoices: function() {
      var query = new URLSearchParams(window.location.search);
      var set = function(id, value) {
        var control = HC.element(id);
        if (!control) return;
        if (control.tagName === 'SELECT' && value &&
            ![].some.call(control.options, function(o) { return o.value === value; })) {
          control.add(new Option(value, value));
        }
        control.value = value;
      };
      set('choice-palette', query.get('palette') || 'white');
      set('choice-adapter', query.get('adapter') || 'vga');
      set('choice-memory', query.get('memory') || '');
    },

    // A link to what the page shows: its choices and every key typed since the start.
    link: function() {
      var keys = HC.typed.concat(HC.queue);
      var buffer = _malloc(4 * keys.length + 4);
      HEAP32.set(keys, buffer >> 2);
      var query = UTF8ToString(_hc_link_query(buffer, keys.length));
      _free(buffer);
      return window.location.origin + window.location.pathname + query;
    },

    copyLink: function() {
      var link = HC.link();
      var said = function(text) { HC.setStatus(text); };
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(link).then(function() {
          said('Link copied: it opens this view.');
        }, function() {
          said('Link: ' + link);
        });
      } else {
        said('Link: ' + link);
      }
    },

    // Boots the machine afresh with the choices of the query string, in place.
    restart: function() {
      HC.padStop();
      if (HC.restartWaiter) {
        var wake = HC.restartWaiter;
        HC.restartWaiter = null;
        setTimeout(wake, 0);
        return;
      }
      HC.restartPending = true;
      HC.queue.length = 0;
      if (HC.waiter) {
        var key = HC.waiter;
        HC.waiter = null;
        setTimeout(function() { key(-1); }, 0);
      }
    },

    // Browsers let sound start only after a gesture of the user; until then a tone is silent.
    unlockAudio: function(e) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || !e.isTrusted) return;
      try {
        if (!HC.audio) HC.audio = new Context();
        if (HC.audio.state === 'suspended') HC.audio.resume().catch(function() {});
      } catch (error) {
        HC.audio = null;
      }
    },

    toggleFullscreen: function() {
      var monitor = HC.element('monitor');
      if (!monitor || !monitor.requestFullscreen) return;
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function() {});
      } else {
        monitor.requestFullscreen().catch(function() {});
      }
    },

    // hypercube-2026-12-22-063401.png: the local date and time, so shots sort and never clash.
    pictureName: function(extension) {
      var d = new Date();
      var two = function(n) { return (n < 10 ? '0' : '') + n; };
      return 'hypercube-' + d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) +
             '-' + two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.' + extension;
    },

    // The screen at its own size, white on black whatever the palette.
    downloadPicture: function() {
      if (!HC.bits || !HC.width) return;
      var out = document.createElement('canvas');
      out.width = HC.width;
      out.height = HC.height;
      var context = out.getContext('2d');
      var image = context.createImageData(HC.width, HC.height);
      var lut = HC.makeLut([255, 255, 255]);
      HC.paintRows(new Uint32Array(image.data.buffer), lut, 0, HC.height - 1);
      context.putImageData(image, 0, 0);
      var name = HC.pictureName('png');
      out.toBlob(function(blob) { HC.download(blob, name); }, 'image/png');
    },

    // Hands the file to the browser as a download of that name.
    download: function(blob, name) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
    },

    // For each byte of a packed row, its eight pixels as 32-bit RGBA words.
    makeLut: function(colour) {
      var words = new Uint32Array(new Uint8Array([colour[0], colour[1], colour[2], 255]).buffer);
      var on = words[0];
      var off = new Uint32Array(new Uint8Array([0, 0, 0, 255]).buffer)[0];
      var lut = new Uint32Array(256 * 8);
      for (var b = 0; b < 256; ++b) {
        for (var i = 0; i < 8; ++i) lut[b * 8 + i] = (b >> (7 - i)) & 1 ? on : off;
      }
      return lut;
    },

    // Packed rows top..bottom of HC.bits, leftmost pixel in bit 7, into 32-bit pixels.
    paintRows: function(pixels, lut, top, bottom) {
      var bits = HC.bits, w = HC.width, stride = HC.stride, whole = w >> 3, rest = w & 7;
      for (var y = top; y <= bottom; ++y) {
        var row = y * stride, o = y * w;
        for (var x = 0; x < whole; ++x) {
          var i = bits[row + x] << 3;
          pixels[o] = lut[i];
          pixels[o + 1] = lut[i + 1];
          pixels[o + 2] = lut[i + 2];
          pixels[o + 3] = lut[i + 3];
          pixels[o + 4] = lut[i + 4];
          pixels[o + 5] = lut[i + 5];
          pixels[o + 6] = lut[i + 6];
          pixels[o + 7] = lut[i + 7];
          o += 8;
        }
        if (rest) {
          var j = bits[row + whole] << 3;
          for (var k = 0; k < rest; ++k) pixels[o + k] = lut[j + k];
        }
      }
    },

    // Takes the rows of the screen (`size` bytes at `address` of the heap) from the first
    // that differs from what was last taken to the last; they are painted now or with the
    // next animation frame. Compared a 32-bit word at a time where the screen is aligned.
    takeScreen: function(address, size) {
      var bits = HC.bits, first = -1, last = -1, i;
      if ((address & 3) === 0 && HC.words) {
        var now = HEAPU32.subarray(address >> 2, (address >> 2) + (size >> 2)), was = HC.words;
        var n = now.length;
        for (i = 0; i < n && now[i] === was[i]; ++i) {}
        if (i < n) {
          first = i << 2;
          for (i = n - 1; now[i] === was[i]; --i) {}
          last = (i << 2) + 3;
        }
        for (i = n << 2; i < size; ++i) {
          if (bits[i] === HEAPU8[address + i]) continue;
          if (first < 0) first = i;
          last = i;
        }
      } else {
        for (i = 0; i < size && bits[i] === HEAPU8[address + i]; ++i) {}
        if (i < size) {
          first = i;
          for (i = size - 1; bits[i] === HEAPU8[address + i]; --i) {}
          last = i;
        }
      }
      if (first < 0) return false;
      bits.set(HEAPU8.subarray(address + first, address + last + 1), first);
      var top = Math.floor(first / HC.stride), bottom = Math.floor(last / HC.stride);
      if (HC.dirtyTop < 0 || top < HC.dirtyTop) HC.dirtyTop = top;
      if (bottom > HC.dirtyBottom) HC.dirtyBottom = bottom;
      return true;
    },

    flush: function() {
      if (HC.dirtyTop < 0) return;
      var top = HC.dirtyTop, bottom = HC.dirtyBottom;
      HC.dirtyTop = HC.dirtyBottom = -1;
      HC.paintRows(HC.pixels, HC.lut, top, bottom);
      HC.context.putImageData(HC.image, 0, 0, 0, top, HC.width, bottom - top + 1);
    },

    // Typed-ahead keys are drawn once per animation frame, not once per key.
    schedulePaint: function() {
      if (HC.paintScheduled) return;
      HC.paintScheduled = true;
      requestAnimationFrame(function() {
        HC.paintScheduled = false;
        HC.flush();
      });
    },

    // The program is about to wait for the user: what it drew is on the canvas first.
    settle: function() {
      HC.flush();
      if (HC.firstPicture === null && HC.width) HC.firstPicture = performance.now();
      HC.playbackDue = null;
    },

    idle: function() {
      return (HC.state === 'key' || HC.state === 'poll') && HC.queue.length === 0 && HC.dirtyTop < 0;
    }
  },

  hc_start__deps: ['$HC', 'malloc', 'free'],
  hc_start: function(red, green, blue) {
    HC.colour = [red, green, blue];
    var c = HC.colour;
    document.documentElement.style.setProperty('--phosphor', 'rgb(' + c.join(',') + ')');
    if (HC.canvas) return;  // a later run: the page is set up
    HC.canvas = HC.element('screen');
    window.addEventListener('keydown', HC.onKeyDown);
    window.addEventListener('pointerdown', HC.unlockAudio);
    HC.setupPad();
    HC.setupBar();
    window.hypercube = {
      get state() { return HC.state; },
      get exitCode() { return HC.exitCode; },
      get tones() { return HC.tones.slice(); },
      get audio() { return HC.audio ? HC.audio.state : 'none'; },
      get playbackTimes() { return HC.playbackTimes.slice(); },
      get typed() { return HC.typed.slice(); },
      get runs() { return HC.runs; },
      get firstPicture() { return HC.firstPicture; },
      idle: HC.idle,
      link: HC.link
    };
  },

  // A run begins: nothing typed yet, nothing ended.
  hc_begin_run__deps: ['$HC', 'hc_tone_off'],
  hc_begin_run: function() {
    _hc_tone_off();
    ++HC.runs;
    HC.restartPending = false;
    HC.queue.length = 0;
    HC.tones = [];
    HC.typed = [];
    HC.exitCode = null;
    HC.state = 'running';
    HC.playbackDue = null;
    HC.consoleText = '';
    HC.renderConsole();
    HC.element('page').classList.remove('ended');
    HC.setStatus('Running. 1-6 and Q-Y turn, Z resets, X records, C plays back, V about, Esc ends.');
  },

  hc_open_screen__deps: ['$HC'],
  hc_open_screen: function(width, height) {
    var canvas = HC.canvas;
    canvas.width = width;
    canvas.height = height;
    HC.width = width;
    HC.height = height;
    HC.stride = (width + 7) >> 3;
    HC.context = canvas.getContext('2d');
    HC.image = HC.context.createImageData(width, height);
    HC.pixels = new Uint32Array(HC.image.data.buffer);
    HC.lut = HC.makeLut(HC.colour);
    // The last picture taken, seen also as 32-bit words for a quick comparison.
    var buffer = new ArrayBuffer((HC.stride * height + 3) & ~3);
    HC.bits = new Uint8Array(buffer, 0, HC.stride * height);
    HC.words = new Uint32Array(buffer, 0, (HC.stride * height) >> 2);
    HC.dirtyTop = 0;
    HC.dirtyBottom = height - 1;
    HC.flush();
    // A mode change clears the text screen.
    HC.consoleText = '';
    HC.renderConsole();
    HC.element('monitor').classList.add('graphics');
  },

  hc_close_screen__deps: ['$HC'],
  hc_close_screen: function() {
    // The last picture stays on the canvas, whole, for a screenshot after the end.
    HC.flush();
    HC.consoleText = '';
    HC.renderConsole();
    HC.element('monitor').classList.remove('graphics');
  },

  hc_show__deps: ['$HC'],
  hc_show: function(bits, width, height, stride, playback) {
    var now = performance.now();
    // Each play back frame is held until its time, counted from the first frame of the play
    // back so that late timers do not add up: 30 frames a second.
    if (!playback) HC.playbackDue = null;
    else if (HC.playbackDue === null) HC.playbackDue = now;
    // A GIF takes a play back frame at its time on that schedule, so a late timer neither
    // drops nor shortens a frame there.
    if (HC.takeScreen(bits, stride * height)) HC.captureFrame(playback ? HC.playbackDue : now);
    if (!playback) {
      if (HC.queue.length) HC.schedulePaint(); else HC.flush();
      return HC.restartPending ? -1 : 0;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      HC.flush();
      HC.state = 'running';
      HC.playbackTimes.push(now);
      HC.playbackDue += 1000 / 30;
      setTimeout(function() { wakeUp(HC.restartPending ? -1 : 0); },
                 Math.max(0, HC.playbackDue - performance.now()));
    });
  },

  hc_wait_key__deps: ['$HC'],
  hc_wait_key: function(console) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.restartPending) {
        wakeUp(-1);
        return;
      }
      // A key the console line ignores (no character) is left out of a link's keys, where
      // it would come back as two.
      var take = function(key) {
        if (key >= 0 && (!console || (key & 0xff))) HC.typed.push(key);
        wakeUp(key);
      };
      if (HC.queue.length) {
        HC.state = 'running';
        take(HC.queue.shift());
        return;
      }
      HC.settle();
      HC.state = 'key';
      HC.waiter = take;
    });
  },

  hc_key_ready__deps: ['$HC'],
  hc_key_ready: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.restartPending) {
        wakeUp(-1);
        return;
      }
      if (HC.queue.length) {
        HC.state = 'running';
        wakeUp(1);
        return;
      }
      // Nothing typed: rest a little, so a polling loop leaves the page its time.
      HC.settle();
      HC.state = 'poll';
      setTimeout(function() { wakeUp(HC.restartPending ? -1 : HC.queue.length ? 1 : 0); }, 4);
    });
  },

  hc_tone_on__deps: ['$HC'],
  hc_tone_on: function(hertz) {
    HC.tones.push(hertz);
    if (HC.oscillator || !HC.audio || HC.audio.state !== 'running') return;
    var oscillator = HC.audio.createOscillator();
    var gain = HC.audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hertz;
    gain.gain.value = 0.1;
    oscillator.connect(gain);
    gain.connect(HC.audio.destination);
    oscillator.start();
    HC.oscillator = oscillator;
  },

  hc_tone_off__deps: ['$HC'],
  hc_tone_off: function() {
    if (!HC.oscillator) return;
    HC.oscillator.stop();
    HC.oscillator.disconnect();
    HC.oscillator = null;
  },

  hc_wait__deps: ['$HC'],
  hc_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      HC.settle();
      HC.state = 'running';
      setTimeout(function() { wakeUp(HC.restartPending ? -1 : 0); }, ms);
    });
  },

  hc_write_console__deps: ['$HC'],
  hc_write_console: function(text, length) {
    var line = UTF8ToString(text, length);
    HC.consoleText += line + '\n';
    HC.renderConsole();
  },

  hc_echo__deps: ['$HC'],
  hc_echo: function(character) {
    if (character === 13) {
      HC.consoleText += '\n';
    } else if (character === 8) {
      HC.consoleText = HC.consoleText.slice(0, -1);
    } else {
      HC.consoleText += String.fromCharCode(character);
    }
    HC.renderConsole();
  },

  hc_finish__deps: ['$HC', 'hc_tone_off'],
  hc_finish: function(code) {
    HC.flush();
    _hc_tone_off();
    HC.padStop();
    HC.state = 'ended';
    HC.exitCode = code;
    HC.queue.length = 0;
    HC.setStatus('The program has ended with exit code ' + code + '.');
    var page = HC.element('page');
    if (page) page.classList.add('ended');
    var again = HC.element('again');
    if (again) again.focus();
  },

  // Waits until the user asks for another run.
  hc_wait_restart__deps: ['$HC'],
  hc_wait_restart: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.restartPending) {
        wakeUp();
        return;
      }
      HC.restartWaiter = wakeUp;
    });
  },

  hc_script_key__deps: ['$HC'],
  hc_script_key: function(character, scan) {
    HC.scriptKeys.push(character | (scan << 8));
  },

  hc_script_error__deps: ['$HC'],
  hc_script_error: function(text, length) {
    HC.scriptError = UTF8ToString(text, length);
  },

  hc_type__deps: ['$HC'],
  hc_type: function(character, scan) {
    HC.push(character | (scan << 8));
  },

  hc_search_string__deps: ['$HC', 'malloc'],
  hc_search_string: function() {
    // A visit with no choices of its own takes those made last time.
    if (!window.location.search) {
      var stored = HC.storedChoices(), query = new URLSearchParams();
      ['adapter', 'memory', 'palette'].forEach(function(name) {
        if (typeof stored[name] === 'string' && stored[name]) query.set(name, stored[name]);
      });
      var given = query.toString();
      if (given) history.replaceState(null, '', window.location.pathname + '?' + given);
    }
    HC.showChoices();
    var search = window.location.search;
    var size = lengthBytesUTF8(search) + 1;
    var text = _malloc(size);
    stringToUTF8(search, text, size);
    return text;
  }
});
