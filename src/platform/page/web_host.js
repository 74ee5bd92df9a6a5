// The web host's glue (the C++ half is web_host.cpp): the key queue, the waits, the canvas
// and the tone. The C++ half calls the hc_* functions; those that wait unwind to the browser
// and resume the program when their key or timer comes. The page around it (keyboard, key
// pad, control bar, console lines) is the page's own script, beside index.html.
//
// window.hypercube tells a test what the program is doing: state is "running", "key"
// (waiting for a key, also to end a console line), "poll" (asking whether a key is there) or
// "ended"; idle() is true when it waits for input, no typed key is left over and the canvas
// shows the latest picture; tones lists the tones started, heard or not, typed the keys the
// program has taken, runs the runs started since the page opened, announced what the live
// region has said of the screen (text, and the time in performance.now()).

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
    // The screen as last shown, copied into the module's memory (it outlives the program's
    // screen, for a screenshot after the end), and whether the canvas shows it yet.
    picture: 0,
    width: 0,
    height: 0,
    stride: 0,
    dirty: false,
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
      _hc_presenter_palette(colour[0], colour[1], colour[2]);
      if (!HC.width) return;
      HC.dirty = true;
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

    // The presenter's scaling mode by its name, the picture painted again in it.
    setScaling: function(name) {
      var size = lengthBytesUTF8(name) + 1;
      var text = _malloc(size);
      stringToUTF8(name, text, size);
      _hc_presenter_scaling(text);
      _free(text);
      HC.dirty = HC.width > 0;
      HC.flush();
    },

    // The canvas is as many pixels as the device has behind it, and the presenter paints them:
    // no scaling by the browser, so every line keeps its weight at every size.
    observe: function() {
      var canvas = HC.canvas;
      HC.context = canvas.getContext('2d');
      var resized = function(w, h) {
        if (w < 1 || h < 1 || (w === canvas.width && h === canvas.height)) return;
        canvas.width = w;
        canvas.height = h;
        _hc_presenter_size(w, h);
        HC.dirty = HC.width > 0;
        HC.flush();
      };
      var ratio = function() { return window.devicePixelRatio || 1; };
      if (typeof ResizeObserver !== 'undefined') {
        new ResizeObserver(function(entries) {
          var entry = entries[entries.length - 1];
          var w = Math.round(entry.contentRect.width * ratio());
          var h = Math.round(entry.contentRect.height * ratio());
          // The device's own count where the browser gives one that fits (an emulated ratio
          // may not be in it).
          var device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
          if (device && Math.abs(device.inlineSize - w) <= 1 && Math.abs(device.blockSize - h) <= 1) {
            w = device.inlineSize;
            h = device.blockSize;
          }
          resized(w, h);
        }).observe(canvas);
      }
      resized(Math.round(canvas.clientWidth * ratio()), Math.round(canvas.clientHeight * ratio()));
    },

    // The screen at `address` becomes the picture to show.
    take: function(address) {
      HEAPU8.copyWithin(HC.picture, address, address + HC.stride * HC.height);
      HC.dirty = true;
    },

    // The presenter's picture of the screen into the canvas: the rows that changed.
    flush: function() {
      if (!HC.dirty) return;
      HC.dirty = false;
      var pixels = _hc_presenter_present(HC.picture, HC.width, HC.height, HC.stride);
      var w = _hc_presenter_width(), lo = _hc_presenter_row_lo(), hi = _hc_presenter_row_hi();
      if (hi <= lo || w < 1) return;
      var rows = new Uint8ClampedArray(HEAPU8.buffer, pixels + lo * w * 4, (hi - lo) * w * 4);
      HC.context.putImageData(new ImageData(rows, w, hi - lo), 0, lo);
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

    // Whether the program runs, rather than rewinding into the call it slept in. The module is
    // called (the presenter, the capture) only then, never inside a sleep's start.
    awake: function() {
      return Asyncify.state === Asyncify.State.Normal;
    },

    // The program is about to wait for the user: what it drew is on the canvas first.
    settle: function() {
      HC.flush();
      if (HC.firstPicture === null && HC.width) HC.firstPicture = performance.now();
      HC.playbackDue = null;
    },

    idle: function() {
      return (HC.state === 'key' || HC.state === 'poll') && HC.queue.length === 0 && !HC.dirty;
    }
  },

  hc_start__deps: ['$HC', '$Page', '$Choices', '$PageCapture', '$Drag', 'malloc', 'free'],
  hc_start: function(red, green, blue) {
    HC.colour = [red, green, blue];
    Page.showPhosphor(HC.colour);
    _hc_presenter_palette(red, green, blue);
    if (HC.canvas) return;  // a later run: the page is set up
    HC.canvas = Page.element('screen');
    HC.observe();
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

  hc_open_screen__deps: ['$HC', 'malloc', 'free'],
  hc_open_screen: function(width, height) {
    HC.width = width;
    HC.height = height;
    HC.stride = (width + 7) >> 3;
    if (HC.picture) _free(HC.picture);
    HC.picture = _malloc(HC.stride * height);
    HEAPU8.fill(0, HC.picture, HC.picture + HC.stride * height);
    HC.dirty = true;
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
    // A play back frame's sleep is rewound through this call again: what it did is done.
    if (HC.awake()) {
      var now = performance.now();
      // Each play back frame is held until its time, counted from the first frame of the play
      // back so that late timers do not add up.
      if (!playback) HC.playbackDue = null;
      else if (HC.playbackDue === null) HC.playbackDue = now;
      // The presenter and the capture each keep what they had and take only what changed. A
      // GIF takes a play back frame at its time on that schedule, so a late timer neither drops
      // nor shortens a frame there.
      HC.take(bits);
      PageCapture.picture(bits, width, height, stride, playback ? HC.playbackDue : now);
      if (!playback) {
        if (HC.queue.length) HC.schedulePaint(); else HC.flush();
        return HC.restartPending ? -1 : 0;
      }
      HC.flush();
      HC.playbackTimes.push(now);
      HC.playbackDue += 1000 / HC.facts().playbackFps;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      HC.state = 'running';
      // A timer counts whole milliseconds: the delay is cut to them here as browsers cut it,
      // so that a clock of whole milliseconds too (the native one's, a test's) wakes the frame
      // on the millisecond it is due in, never after it, even when a play back starts between
      // two.
      setTimeout(function() { wakeUp(HC.restartPending ? -1 : 0); },
                 Math.max(0, Math.floor(HC.playbackDue - performance.now())));
    });
  },

  // The screen's texts for a screen reader: the canvas's name, and what appeared, announced.
  hc_texts__deps: ['$HC', '$Page'],
  hc_texts: function(label, labelLength, news, newsLength, interval) {
    HC.canvas.setAttribute('aria-label', UTF8ToString(label, labelLength));
    if (newsLength) Page.announce(UTF8ToString(news, newsLength), interval);
  },

  hc_wait_key__deps: ['$HC', '$Page', '$Choices'],
  hc_wait_key: function(console) {
    Page.readingLine(!!console);
    if (HC.awake() && !HC.restartPending && !HC.queue.length) HC.settle();
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.restartPending) {
        wakeUp(-1);
        return;
      }
      // A key the console line ignores (no character) is left out of a link's keys, where
      // it would come back as two.
      var take = function(key) {
        if (key >= 0 && (!console || (key & 0xff))) {
          HC.typed.push(key);
          Choices.follow();
        }
        wakeUp(key);
      };
      if (HC.queue.length) {
        HC.state = 'running';
        take(HC.queue.shift());
        return;
      }
      HC.state = 'key';
      HC.waiter = take;
    });
  },

  hc_key_ready__deps: ['$HC'],
  hc_key_ready: function() {
    if (HC.awake() && !HC.restartPending && !HC.queue.length) HC.settle();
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
    if (HC.awake()) HC.settle();
    return Asyncify.handleSleep(function(wakeUp) {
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
