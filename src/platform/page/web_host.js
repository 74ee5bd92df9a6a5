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
    palette: 0,  // the phosphor's place in the facts' palettes, given by hc_start
    // The keys typed ahead, taken from the front in constant time however many a link holds.
    queue: [],
    head: 0,
    queued: function() { return HC.queue.length - HC.head; },
    enqueue: function(key) { HC.queue.push(key); },
    dequeue: function() {
      var key = HC.queue[HC.head++];
      // The taken part is dropped once it is most of the array: each key moved at most once.
      if (HC.head > 4096 && HC.head * 2 > HC.queue.length) {
        HC.queue = HC.queue.slice(HC.head);
        HC.head = 0;
      }
      return key;
    },
    clearQueue: function() { HC.queue = []; HC.head = 0; },
    queuedKeys: function() { return HC.queue.slice(HC.head); },
    // How many keys at the queue's front are a key script's (a link's keys): a key the user
    // types stops the script, so it never waits behind them.
    scriptLeft: 0,
    scriptYielded: false,  // the page gave the browser back while the script's keys were left
    // When the program last got the browser's time back; it gives it back within a slice.
    sliceStart: 0,
    slice: 40,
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
    // The C++ half's view of the screen as last shown (page_picture.hpp), null while no screen
    // is open, and whether the canvas shows it yet.
    view: null,
    dirty: false,
    paintScheduled: false,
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
        setTimeout(function() { HC.resumed(); wake(key); }, 0);
        return;
      }
      HC.enqueue(key);
    },

    // A key the user typed (keyboard, pad, drag): a script still typing is stopped first, its
    // keys not yet taken dropped, and the address bar told at once, so a reload does not start
    // the rest again.
    userKey: function(key) {
      // A script the page has not yet given the browser back for is short: the key waits
      // behind it, as typed-ahead keys do.
      if (HC.scriptLeft > 0 && HC.scriptYielded) {
        var left = HC.scriptLeft;
        HC.scriptLeft = 0;
        HC.clearQueue();
        Page.setStatus('Key script stopped by a key: ' + left + ' of its keys were not typed.');
        Choices.followNow();
      }
      HC.push(key);
    },

    // A key script's key (the link's keys), queued behind those before it.
    scriptKey: function(key) {
      if (HC.state === 'ended') return;
      if (HC.waiter) {
        HC.push(key);
        return;
      }
      HC.enqueue(key);
      ++HC.scriptLeft;
    },

    // The next typed key, taken from the queue.
    next: function() {
      if (HC.scriptLeft > 0) --HC.scriptLeft;
      return HC.dequeue();
    },

    // The program has the thread again after giving it back.
    resumed: function() {
      HC.sliceStart = performance.now();
    },

    // The screen as last shown: its size, and its packed rows (leftmost pixel in bit 7).
    screen: function() {
      var v = HC.view;
      if (!v) return { width: 0, height: 0, bits: [] };
      var width = HEAP32[v + 5], height = HEAP32[v + 6], bits = HEAPU32[v + 4];
      return { width: width, height: height,
               bits: Array.from(HEAPU8.subarray(bits, bits + ((width + 7) >> 3) * height)) };
    },

    // The presenter's phosphor by its place in the facts' palettes, no restart.
    setPhosphor: function(palette) {
      HC.palette = palette;
      Page.showPhosphor(HC.facts().palettes[palette].colour);
      HC.repaint(0, 0, -1, palette);
    },

    // The presenter's settings (hc_picture), the picture painted again with them.
    repaint: function(width, height, scaling, palette) {
      _hc_picture(width, height, scaling, palette);
      HC.dirty = !!HC.view;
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
      HC.clearQueue();
      HC.scriptLeft = 0;
      if (HC.waiter) {
        var key = HC.waiter;
        HC.waiter = null;
        setTimeout(function() { key(-1); }, 0);
      }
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
        HC.repaint(w, h, -1, -1);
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

    // The presenter's picture of the screen into the canvas: the rows that changed.
    flush: function() {
      if (!HC.dirty) return;
      HC.dirty = false;
      var v = _hc_present() >> 2;
      var pixels = HEAPU32[v], w = HEAP32[v + 1], lo = HEAP32[v + 2], hi = HEAP32[v + 3];
      if (hi <= lo || w < 1) return;
      // Only the columns of the changed pixels are copied to the canvas.
      var left = HEAP32[v + 7], right = HEAP32[v + 8];
      var rows = new Uint8ClampedArray(HEAPU8.buffer, pixels + lo * w * 4, (hi - lo) * w * 4);
      HC.context.putImageData(new ImageData(rows, w, hi - lo), 0, lo, left, 0, right - left, hi - lo);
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
      if (HC.firstPicture === null && HC.view) HC.firstPicture = performance.now();
    },

    idle: function() {
      return (HC.state === 'key' || HC.state === 'poll') && HC.queued() === 0 && !HC.dirty;
    }
  },

  hc_start__deps: ['$HC', '$Page', '$Choices', '$PageCapture', '$Drag', 'malloc', 'free'],
  hc_start: function(palette) {
    HC.palette = palette;
    Page.showPhosphor(HC.facts().palettes[palette].colour);
    if (HC.canvas) return;  // a later run: the page is set up
    HC.canvas = Page.element('screen');
    HC.observe();
    Page.start();
    Drag.start();
  },

  // A run begins: nothing typed yet, nothing ended. The answer: the search string the program
  // reads, in memory the C++ half frees.
  hc_begin_run__deps: ['$HC', 'hc_tone', 'malloc'],
  hc_begin_run: function() {
    _hc_tone(0);
    ++HC.runs;
    HC.restartPending = false;
    HC.clearQueue();
    HC.scriptLeft = 0;
    HC.scriptYielded = false;
    HC.sliceStart = performance.now();
    HC.tones = [];
    HC.typed = [];
    HC.exitCode = null;
    HC.state = 'running';
    Page.beginRun();
    var search = Choices.searchString();
    var size = lengthBytesUTF8(search) + 1;
    var text = _malloc(size);
    stringToUTF8(search, text, size);
    return text;
  },

  // The screen opens with the C++ half's view of it, or closes (view 0): the last picture stays
  // on the canvas, whole, for a screenshot after the end.
  hc_screen__deps: ['$HC'],
  hc_screen: function(view) {
    if (view) {
      HC.view = view >> 2;
      HC.dirty = true;
    }
    HC.flush();
    Page.showGraphics(!!view);
  },

  hc_show__deps: ['$HC'],
  hc_show: function(due) {
    // A play back frame's sleep is rewound through this call again: what it did is done.
    if (HC.awake()) {
      var now = performance.now();
      HC.dirty = true;
      if (due < 0) {
        if (HC.queued()) HC.schedulePaint(); else HC.flush();
        return HC.restartPending ? -1 : 0;
      }
      HC.flush();
      HC.playbackTimes.push(now);
    }
    return Asyncify.handleSleep(function(wakeUp) {
      HC.state = 'running';
      // A timer counts whole milliseconds: the delay is cut to them here as browsers cut it,
      // so that a clock of whole milliseconds too (the native one's, a test's) wakes the frame
      // on the millisecond it is due in, never after it, even when a play back starts between
      // two.
      setTimeout(function() { HC.resumed(); wakeUp(HC.restartPending ? -1 : 0); },
                 Math.max(0, Math.floor(due - performance.now())));
    });
  },

  // The screen's texts for a screen reader: the canvas's name, and what appeared, announced.
  hc_texts__deps: ['$HC', '$Page'],
  hc_texts: function(label, labelLength, news, newsLength, interval) {
    if (labelLength) HC.canvas.setAttribute('aria-label', UTF8ToString(label, labelLength));
    if (newsLength) Page.announce(UTF8ToString(news, newsLength), interval);
  },

  hc_wait_key__deps: ['$HC', '$Page', '$Choices'],
  hc_wait_key: function(console) {
    Page.readingLine(!!console);
    if (HC.awake() && !HC.restartPending && !HC.queued()) HC.settle();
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
          // While a script types, the keys taken and those left are the link as it came: the
          // address bar is set when it ends or is stopped, not rewritten from every key.
          if (!HC.scriptLeft) Choices.follow();
        }
        wakeUp(key);
      };
      if (HC.queued()) {
        HC.state = 'running';
        // However long the script, the browser gets its time back every slice: a key the user
        // types is seen, and the page paints and scrolls.
        if (performance.now() - HC.sliceStart < HC.slice) {
          take(HC.next());
          return;
        }
        HC.schedulePaint();
        if (HC.scriptLeft > 0) HC.scriptYielded = true;
        setTimeout(function() {
          HC.resumed();
          if (HC.restartPending) wakeUp(-1);
          else if (HC.queued()) take(HC.next());
          else {
            HC.state = 'key';
            HC.waiter = take;
          }
        }, 0);
        return;
      }
      HC.state = 'key';
      HC.waiter = take;
    });
  },

  hc_key_ready__deps: ['$HC'],
  hc_key_ready: function() {
    if (HC.awake() && !HC.restartPending && !HC.queued()) HC.settle();
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.restartPending) {
        wakeUp(-1);
        return;
      }
      if (HC.queued()) {
        HC.state = 'running';
        wakeUp(1);
        return;
      }
      // Nothing typed: rest a little, so a polling loop leaves the page its time.
      HC.state = 'poll';
      setTimeout(function() { HC.resumed(); wakeUp(HC.restartPending ? -1 : HC.queued() ? 1 : 0); }, 4);
    });
  },

  hc_tone__deps: ['$HC'],
  hc_tone: function(hertz) {
    if (!hertz) {
      if (!HC.oscillator) return;
      HC.oscillator.stop();
      HC.oscillator.disconnect();
      HC.oscillator = null;
      return;
    }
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

  hc_wait__deps: ['$HC'],
  hc_wait: function(ms) {
    if (HC.awake()) HC.settle();
    return Asyncify.handleSleep(function(wakeUp) {
      HC.state = 'running';
      setTimeout(function() { HC.resumed(); wakeUp(HC.restartPending ? -1 : 0); }, ms);
    });
  },

  hc_console__deps: ['$HC'],
  hc_console: function(text, length) {
    Page.writeConsole(UTF8ToString(text, length));
  },

  hc_finish__deps: ['$HC', 'hc_tone'],
  hc_finish: function(code) {
    HC.flush();
    _hc_tone(0);
    Page.padStop();
    Page.readingLine(false);
    HC.state = 'ended';
    HC.exitCode = code;
    HC.clearQueue();
    HC.scriptLeft = 0;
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

  hc_type__deps: ['$HC'],
  hc_type: function(character, scan, script) {
    if (script) HC.scriptKey(character | (scan << 8));
    else HC.userKey(character | (scan << 8));
  },

  hc_not_taken__deps: ['$Page'],
  hc_not_taken: function(text, length) {
    Page.notTaken(UTF8ToString(text, length));
  }
});
