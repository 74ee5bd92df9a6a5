// The web host's glue (the C++ half is web_host.cpp): the key queue, the waits, the canvas
// and the tone. The C++ half calls the hc_* functions; those that wait unwind to the browser
// and resume the program when their key or timer comes. The page around it (keyboard, key
// pad, control bar, console lines) is the page's own script, beside index.html.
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
    // Every key the program has taken since its start, as character | scan << 8.
    typed: [],
    runs: 0,

    // The program's facts for the page (its choices, limits, rates and key pad), read once.
    known: null,
    facts: function() {
      if (!HC.known) HC.known = JSON.parse(UTF8ToString(_hc_facts()));
      return HC.known;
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

    // A new phosphor colour for what is shown, no restart.
    setPhosphor: function(colour) {
      HC.colour = colour;
      Page.showPhosphor(colour);
      if (!HC.width) return;
      HC.lut = HC.makeLut(colour);
      HC.dirtyTop = 0;
      HC.dirtyBottom = HC.height - 1;
      HC.flush();
    },

    // Boots the machine afresh with the choices of the query string, in place.
    restart: function() {
      Page.padStop();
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

  hc_start__deps: ['$HC', '$Page', '$Choices', '$PageCapture', '$Drag', 'malloc', 'free'],
  hc_start: function(red, green, blue) {
    HC.colour = [red, green, blue];
    Page.showPhosphor(HC.colour);
    if (HC.canvas) return;  // a later run: the page is set up
    HC.canvas = Page.element('screen');
    Page.start();
    Drag.start();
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
    Page.beginRun();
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
    Page.showGraphics(true);
  },

  hc_close_screen__deps: ['$HC'],
  hc_close_screen: function() {
    // The last picture stays on the canvas, whole, for a screenshot after the end.
    HC.flush();
    Page.showGraphics(false);
  },

  hc_show__deps: ['$HC'],
  hc_show: function(bits, width, height, stride, playback) {
    var now = performance.now();
    // Each play back frame is held until its time, counted from the first frame of the play
    // back so that late timers do not add up.
    if (!playback) HC.playbackDue = null;
    else if (HC.playbackDue === null) HC.playbackDue = now;
    // A GIF takes a play back frame at its time on that schedule, so a late timer neither
    // drops nor shortens a frame there.
    if (HC.takeScreen(bits, stride * height)) {
      PageCapture.picture(bits, width, height, stride, playback ? HC.playbackDue : now);
    }
    if (!playback) {
      if (HC.queue.length) HC.schedulePaint(); else HC.flush();
      return HC.restartPending ? -1 : 0;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      HC.flush();
      HC.state = 'running';
      HC.playbackTimes.push(now);
      HC.playbackDue += 1000 / HC.facts().playbackFps;
      setTimeout(function() { wakeUp(HC.restartPending ? -1 : 0); },
                 Math.max(0, HC.playbackDue - performance.now()));
    });
  },

  hc_wait_key__deps: ['$HC', '$Page'],
  hc_wait_key: function(console) {
    Page.readingLine(!!console);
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
    Page.writeConsole(UTF8ToString(text, length) + '\n');
  },

  hc_echo__deps: ['$HC'],
  hc_echo: function(character) {
    Page.echo(character);
  },

  hc_finish__deps: ['$HC', 'hc_tone_off'],
  hc_finish: function(code) {
    HC.flush();
    _hc_tone_off();
    Page.padStop();
    Page.readingLine(false);
    HC.state = 'ended';
    HC.exitCode = code;
    HC.queue.length = 0;
    Page.ended(code);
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
    Page.scriptKeys.push(character | (scan << 8));
  },

  hc_script_error__deps: ['$HC'],
  hc_script_error: function(text, length) {
    Page.scriptError = UTF8ToString(text, length);
  },

  hc_type__deps: ['$HC'],
  hc_type: function(character, scan) {
    HC.push(character | (scan << 8));
  },

  hc_search_string__deps: ['$HC', 'malloc'],
  hc_search_string: function() {
    var search = Choices.searchString();
    var size = lengthBytesUTF8(search) + 1;
    var text = _malloc(size);
    stringToUTF8(search, text, size);
    return text;
  }
});
