// The page's half of the web host: canvas, keyboard, Web Audio and the console lines.
// The C++ half calls the hc_* functions; those that wait unwind to the browser and resume
// the program when their key or timer comes.
//
// window.hypercube tells a test what the program is doing: state is "running", "key"
// (waiting for a key, also to end a console line), "poll" (asking whether a key is there) or
// "ended"; idle() is true when it waits for input and no typed key is left over; tones lists
// the tones started, heard or not.

mergeInto(LibraryManager.library, {
  $HC: {
    colour: null,  // the phosphor, given by hc_start
    queue: [],
    waiter: null,
    state: 'running',
    exitCode: null,
    tones: [],
    audio: null,
    oscillator: null,
    canvas: null,
    context: null,
    image: null,
    bits: null,
    width: 0,
    height: 0,
    stride: 0,
    consoleText: '',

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

    // Keys for the page itself, never for the program.
    hostKey: function(e) {
      if (e.altKey && !e.ctrlKey && e.key === 'Enter') {
        HC.toggleFullscreen();
        return true;
      }
      if (e.ctrlKey && e.key === 'F5') {
        // Ctrl+Alt+F5 records a GIF in the window; the page has no such capture.
        if (!e.altKey) HC.downloadPicture();
        return true;
      }
      return false;
    },

    onKeyDown: function(e) {
      HC.unlockAudio(e);
      if (HC.state === 'ended') return;
      if (HC.hostKey(e)) {
        e.preventDefault();
        return;
      }
      var key = HC.translate(e);
      if (!key) return;
      e.preventDefault();
      if (key.length) HC.push(key[0] | (key[1] << 8));
    },

    push: function(key) {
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

    // The screen at its own size, white on black whatever the palette.
    downloadPicture: function() {
      if (!HC.bits || !HC.width) return;
      var out = document.createElement('canvas');
      out.width = HC.width;
      out.height = HC.height;
      var context = out.getContext('2d');
      var image = context.createImageData(HC.width, HC.height);
      HC.paint(image, HC.bits, [255, 255, 255]);
      context.putImageData(image, 0, 0);
      out.toBlob(function(blob) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = 'hypercube.png';
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function() { URL.revokeObjectURL(link.href); }, 1000);
      }, 'image/png');
    },

    // Packed rows, leftmost pixel in bit 7, to RGBA.
    paint: function(image, bits, colour) {
      var data = image.data, w = HC.width, h = HC.height, stride = HC.stride;
      var r = colour[0], g = colour[1], b = colour[2], o = 0;
      for (var y = 0; y < h; ++y) {
        var row = y * stride;
        for (var x = 0; x < w; ++x) {
          var on = (bits[row + (x >> 3)] >> (7 - (x & 7))) & 1;
          data[o] = on ? r : 0;
          data[o + 1] = on ? g : 0;
          data[o + 2] = on ? b : 0;
          data[o + 3] = 255;
          o += 4;
        }
      }
    },

    idle: function() {
      return (HC.state === 'key' || HC.state === 'poll') && HC.queue.length === 0;
    }
  },

  hc_start__deps: ['$HC'],
  hc_start: function(red, green, blue) {
    HC.colour = [red, green, blue];
    var c = HC.colour;
    document.documentElement.style.setProperty('--phosphor', 'rgb(' + c.join(',') + ')');
    HC.canvas = HC.element('screen');
    window.addEventListener('keydown', HC.onKeyDown);
    window.addEventListener('pointerdown', HC.unlockAudio);
    window.hypercube = {
      get state() { return HC.state; },
      get exitCode() { return HC.exitCode; },
      get tones() { return HC.tones.slice(); },
      get audio() { return HC.audio ? HC.audio.state : 'none'; },
      idle: HC.idle
    };
    HC.setStatus('Running. Alt+Enter: full screen, Ctrl+F5: save the screen as PNG.');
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
    HC.bits = new Uint8Array(HC.stride * height);
    HC.paint(HC.image, HC.bits, HC.colour);
    HC.context.putImageData(HC.image, 0, 0);
    // A mode change clears the text screen.
    HC.consoleText = '';
    HC.renderConsole();
    HC.element('monitor').classList.add('graphics');
  },

  hc_close_screen__deps: ['$HC'],
  hc_close_screen: function() {
    HC.consoleText = '';
    HC.renderConsole();
    HC.element('monitor').classList.remove('graphics');
  },

  hc_show__deps: ['$HC'],
  hc_show: function(bits, width, height, stride, playback) {
    return Asyncify.handleSleep(function(wakeUp) {
      HC.bits = HEAPU8.slice(bits, bits + stride * height);
      HC.paint(HC.image, HC.bits, HC.colour);
      HC.context.putImageData(HC.image, 0, 0);
      if (playback) {
        HC.state = 'running';
        // Play back runs at 30 frames a second: each frame is held for its time.
        setTimeout(wakeUp, 1000 / 30);
      } else {
        wakeUp(0);
      }
    });
  },

  hc_wait_key__deps: ['$HC'],
  hc_wait_key: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.queue.length) {
        HC.state = 'running';
        wakeUp(HC.queue.shift());
        return;
      }
      HC.state = 'key';
      HC.waiter = wakeUp;
    });
  },

  hc_key_ready__deps: ['$HC'],
  hc_key_ready: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (HC.queue.length) {
        HC.state = 'running';
        wakeUp(1);
        return;
      }
      // Nothing typed: rest a little, so a polling loop leaves the page its time.
      HC.state = 'poll';
      setTimeout(function() { wakeUp(HC.queue.length ? 1 : 0); }, 4);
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
      HC.state = 'running';
      setTimeout(wakeUp, ms);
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
    _hc_tone_off();
    HC.state = 'ended';
    HC.exitCode = code;
    HC.queue.length = 0;
    HC.setStatus('The program has ended with exit code ' + code + '. Reload the page to run it again.');
    var page = HC.element('page');
    if (page) page.classList.add('ended');
  },

  hc_query__deps: [],
  hc_query: function(name, out, size) {
    var value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null) return -1;
    var bytes = lengthBytesUTF8(value);
    stringToUTF8(value, out, size);
    return bytes;
  }
});
