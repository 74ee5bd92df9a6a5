// The page around the program: keyboard, key pad, control bar, full screen, downloads and the
// console lines (the choices and links are in choices.js). The web host's glue (web_host.js
// beside the C++ host) calls it; it hands keys to the glue's queue and asks the program
// (hc_translate_key, hc_parse_script) for what the program knows.

mergeInto(LibraryManager.library, {
  $Page__deps: ['$HC'],
  $Page: {
    // Set up once, at the first run: the keyboard, the key pad, the bar, and what a test reads.
    start: function() {
      window.addEventListener('keydown', Page.onKeyDown);
      window.addEventListener('pointerdown', function(e) {
        Page.lastInput = performance.now();
        Page.unlockAudio(e);
      });
      window.addEventListener('pagehide', Choices.flush);
      var loading = Page.element('loading');
      if (loading) loading.remove();
      Page.setupPad();
      Page.setupBar();
      Page.showChords();
      window.hypercube = {
        get state() { return HC.state; },
        get exitCode() { return HC.exitCode; },
        get tones() { return HC.tones.slice(); },
        get audio() { return HC.audio ? HC.audio.state : 'none'; },
        get playbackTimes() { return HC.playbackTimes.slice(); },
        get typed() { return HC.typed.slice(); },
        get runs() { return HC.runs; },
        get firstPicture() { return HC.firstPicture; },
        get facts() { return HC.facts(); },
        get announced() { return Page.news.said.slice(); },
        screen: HC.screen,
        idle: HC.idle,
        link: Choices.link
      };
    },

    // What appeared on the screen, said by the live region beside the canvas: at most once an
    // interval (the program's), and of what waits meanwhile only the latest, so a held key or
    // a recording does not flood the reader.
    news: { text: '', last: -Infinity, timer: null, said: [] },
    announce: function(text, interval) {
      var news = Page.news;
      news.text = text;
      if (news.timer !== null) return;
      news.timer = setTimeout(function() {
        news.timer = null;
        news.last = performance.now();
        news.said.push({ text: news.text, at: news.last });
        Page.element('screen-news').textContent = news.text;
      }, Math.max(0, news.last + interval - performance.now()));
    },

    // The phosphor as the facts give it ("#rrggbb").
    showPhosphor: function(colour) {
      var rgb = [1, 3, 5].map(function(at) { return parseInt(colour.substr(at, 2), 16); });
      document.documentElement.style.setProperty('--phosphor', 'rgb(' + rgb.join(',') + ')');
    },

    beginRun: function() {
      Page.consoleText = '';
      Page.renderConsole();
      Page.element('page').classList.remove('ended');
      Page.padLive(true);
      Page.element('reset-choices').hidden = true;
      Page.setStatus('Running. ' + HC.facts().hint + '.');
    },

    // A link's choice the run could not take, said before the rest of the status.
    notTaken: function(text) {
      Page.setStatus(text + ' Running. ' + HC.facts().hint + '.');
    },

    // The picture or the text screen; a mode change clears the text.
    showGraphics: function(shown) {
      Page.consoleText = '';
      Page.renderConsole();
      Page.element('monitor').classList.toggle('graphics', shown);
    },

    // The console's text; a backspace takes back the last character.
    writeConsole: function(text) {
      for (var i = 0; i < text.length; ++i) {
        if (text[i] === '\b') Page.consoleText = Page.consoleText.slice(0, -1);
        else Page.consoleText += text[i];
      }
      Page.renderConsole();
    },

    ended: function(code) {
      var page = Page.element('page');
      if (page) page.classList.add('ended');
      Page.padLive(false);
      // A start that fails from the choices an earlier visit kept fails on every plain visit:
      // the way out is offered, not left to the user to find.
      var resettable = code !== 0 && Choices.fromStore;
      Page.setStatus('The program has ended with exit code ' + code + '.' +
                     (resettable ? ' It started with the choices kept from an earlier visit.' : ''));
      var reset = Page.element('reset-choices');
      if (reset) reset.hidden = !resettable;
      var first = resettable ? reset : Page.element('again');
      if (first) first.focus();
      // The address bar drops the key the run ended on (Choices.link), so a reload starts again.
      if (HC.typed.length) Choices.follow();
    },

    consoleText: '',
    repeat: null,

    // The pad's keys do nothing once the program has ended, and say so.
    padLive: function(live) {
      document.querySelectorAll('#pad button').forEach(function(button) {
        if (live) button.removeAttribute('aria-disabled'); else button.setAttribute('aria-disabled', 'true');
      });
    },

    // The page's own chords, from the program's table: in the tooltips, for assistive
    // technology, and in the guide.
    showChords: function() {
      var chords = HC.facts().hostChords;
      document.querySelectorAll('[data-chord]').forEach(function(element) {
        var chord = chords[element.dataset.chord];
        element.title += ' (' + chord + ')';
        element.setAttribute('aria-keyshortcuts', chord);
      });
      var line = Page.element('chord-guide');
      if (line) line.textContent = 'The page\'s own keys, which never reach the program: ' +
        chords.fullscreen + ' full screen, ' + chords.screenshot + ' a PNG of the screen, ' +
        chords.capture + ' starts and stops a GIF, ' + chords.palette + ' the next colour, ' +
        chords.scaling + ' the next scaling. The browser\'s own keys stay the browser\'s.';
    },

    element: function(id) {
      return document.getElementById(id);
    },

    setStatus: function(text) {
      var status = Page.element('status');
      if (status) status.textContent = text;
    },

    renderConsole: function() {
      var pre = Page.element('console');
      if (pre) pre.textContent = Page.consoleText;
    },

    // A browser key as the PC keyboard gives it, by the program's own key table and rule
    // (PageKey): [character, scan]; [] when the key is taken but gives nothing; null when the
    // browser keeps it, as it keeps every key with Ctrl, Alt or Meta and every function key
    // that gives nothing the program acts on.
    translate: function(e) {
      var altGraph = !!(e.getModifierState && e.getModifierState('AltGraph'));
      var numLock = !!(e.getModifierState && e.getModifierState('NumLock'));
      stringToUTF8(e.code || '', _hc_key_text(0), 32);
      stringToUTF8(e.key || '', _hc_key_text(1), 32);
      var key = _hc_translate_key((e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
                                  (altGraph ? 8 : 0) | (numLock ? 16 : 0) | (e.metaKey ? 32 : 0));
      if (key === -1) return null;
      if (key === -2) return [];
      if (key <= -10) return { host: -10 - key };
      return [key & 0xff, key >> 8];
    },

    // Tab and Shift+Tab move the focus through the page: the program does nothing with Tab.
    browserKey: function(e) {
      return e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey;
    },

    // A key for the page itself, never for the program, by its number in the program's key
    // table: as in the window.
    hostKey: function(number) {
      var keys = HC.facts().hostKeys;
      if (number === keys.fullscreen) Page.toggleFullscreen();
      else if (number === keys.screenshot) PageCapture.screenshot();
      else if (number === keys.capture) PageCapture.toggle();
      else if (number === keys.palette) Page.nextPalette();
      else if (number === keys.scaling) Page.nextScaling();
    },

    nextPalette: function() {
      var names = HC.facts().palettes.map(function(p) { return p.name; });
      var select = Page.element('choice-palette');
      select.value = names[(names.indexOf(select.value) + 1) % names.length];
      Choices.choose('palette', select.value);
    },

    scaling: 0,  // of the facts' scalings; the first is the presenter's own default
    nextScaling: function() {
      var names = HC.facts().scalings;
      Page.scaling = (Page.scaling + 1) % names.length;
      HC.repaint(0, 0, Page.scaling, -1);
      Page.setStatus('Scaling: ' + names[Page.scaling] + '.');
    },

    // A control of the page that has the focus keeps the keys it acts on: a field all of them,
    // a choice the keys that move through it, a button Enter and Space.
    selectKeys: ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp',
                 'PageDown', 'Enter', ' '],
    controlKey: function(e) {
      var target = e.target;
      if (!target || !target.tagName) return false;
      var tag = target.tagName;
      if (tag === 'INPUT' || tag === 'TEXTAREA') return true;
      if (tag === 'SELECT') return Page.selectKeys.indexOf(e.key) >= 0;
      return (tag === 'BUTTON' || tag === 'SUMMARY' || tag === 'A') &&
             (e.key === 'Enter' || e.key === ' ') && !e.ctrlKey && !e.altKey;
    },

    // Esc in a field or a choice leaves it as it was and gives the keys back to the program;
    // it does not end the program.
    leaveField: function(e) {
      var target = e.target;
      var tag = target && target.tagName;
      if (e.key !== 'Escape' || (tag !== 'INPUT' && tag !== 'SELECT' && tag !== 'TEXTAREA')) return false;
      e.preventDefault();
      Choices.showChoices();
      target.blur();
      return true;
    },

    lastInput: 0,  // performance.now() of the user's last key or press

    onKeyDown: function(e) {
      Page.lastInput = performance.now();
      Page.unlockAudio(e);
      if (Page.leaveField(e)) return;
      if (Page.browserKey(e) || Page.controlKey(e)) return;
      var key = Page.translate(e);
      if (key && key.host !== undefined) {
        e.preventDefault();
        Page.hostKey(key.host);
        return;
      }
      // While the guide is open the keys are its own: Esc closes it, the arrows scroll it.
      var guide = Page.element('guide');
      if (HC.state === 'ended' || (guide && guide.open)) return;
      if (!key) return;
      e.preventDefault();
      // A choice that gets a key of the program's lets go of the focus: the keys after it are
      // the program's too, not the choice's to search its names with.
      if (e.target && e.target.tagName === 'SELECT') e.target.blur();
      if (key.length) HC.userKey(key[0] | (key[1] << 8));
    },

    // Keys of a key script (as --keys writes them) into the queue; the error text, else ''.
    pushScript: function(script) {
      var size = lengthBytesUTF8(script) + 1;
      var text = _malloc(size);
      stringToUTF8(script, text, size);
      var error = UTF8ToString(_hc_type_script(text, size - 1));
      _free(text);
      return error;
    },

    // The key pad: a press types its key at once, a held rotation key repeats as a PC's
    // keyboard does (half a second, then about eleven a second).
    padPress: function(button) {
      Page.pushScript(button.dataset.key);
    },

    padStop: function() {
      if (Page.repeat) clearTimeout(Page.repeat);
      Page.repeat = null;
    },

    // The key pad's buttons, as the program names its keys; `data-key` is the key script's.
    makePad: function(pad) {
      // The console's own key, shown only while the program reads a line (Page.readingLine).
      var keys = HC.facts().pad.concat([{ key: '<Enter>', cap: 'Enter', label: 'go on',
                                          name: 'end the line', line: true }]);
      keys.forEach(function(key) {
        var button = document.createElement('button');
        button.dataset.key = key.key;
        if (key.repeat) button.dataset.repeat = '';
        if (key.cap.length > 1) button.className = 'wide';
        if (key.line) button.classList.add('line-key');
        // Read out as it is seen: the key first ("1: turn x-y").
        button.setAttribute('aria-label', key.cap + ': ' + key.name);
        var cap = document.createElement('b');
        cap.textContent = key.cap;
        var label = document.createElement('small');
        // Drawn by CSS, not text: the button's name says it after the key ("1: turn x-y"),
        // and the key alone is then the visible text a spoken command names.
        label.dataset.label = key.label;
        button.append(cap, label);
        pad.append(button);
      });
    },

    // The bar's choices and the guide's numbers, as the program has them.
    makeChoices: function() {
      var facts = HC.facts();
      var fill = function(id, list, label) {
        var select = Page.element(id);
        if (!select) return;
        list.forEach(function(item) { select.add(new Option(label(item), item.name)); });
      };
      fill('choice-palette', facts.palettes, function(p) { return p.name; });
      fill('choice-adapter', facts.adapters, function(a) { return a.label; });
      var memory = Page.element('choice-memory');
      if (memory) {
        memory.min = facts.memory.min;
        memory.max = facts.memory.max;
        memory.placeholder = facts.memory.default;
        memory.title = 'Bytes left to the program, ' + facts.memory.min + ' to ' + facts.memory.max +
                       '; a change restarts it';
      }
      document.querySelectorAll('[data-fact]').forEach(function(element) {
        element.textContent = facts[element.dataset.fact];
      });
      var turn = Page.element('turn-guide');
      if (turn) turn.textContent = 'Each press turns by ' + facts.turnDegrees + ' degrees; ' +
                                   facts.turnSteps + ' make a whole turn.';
    },

    // While the program reads a console line, the pad offers Enter alone: its other keys would
    // only be echoed into the line.
    readingLine: function(reading) {
      var page = Page.element('page');
      if (reading === page.classList.contains('line')) return;
      page.classList.toggle('line', reading);
      if (HC.state === 'ended') return;
      // The status says what the program waits for: a line ended by Enter is not a run.
      Page.setStatus(reading ? 'Waiting for Enter: the program reads a line (Enter on the pad or the keyboard).'
                             : 'Running. ' + HC.facts().hint + '.');
    },

    setupPad: function() {
      var pad = Page.element('pad');
      if (!pad) return;
      Page.makePad(pad);
      // A mouse presses a key at once; a finger when it lets go, or when it has stayed put for
      // the repeat's delay: a finger that moves is scrolling the page (the browser then
      // cancels the press) and types nothing.
      var held = null;
      var repeat = function(button, delay) {
        Page.repeat = setTimeout(function() {
          if (held) held.typed = true;
          Page.padPress(button);
          if (button.hasAttribute('data-repeat')) repeat(button, 92);
        }, delay);
      };
      pad.addEventListener('pointerdown', function(e) {
        var button = e.target.closest('button[data-key]');
        if (!button || e.button !== 0) return;
        e.preventDefault();
        Page.unlockAudio(e);
        Page.padStop();
        if (e.pointerType === 'mouse') {
          held = null;
          Page.padPress(button);
          if (button.hasAttribute('data-repeat')) repeat(button, 500);
          return;
        }
        held = { button: button, id: e.pointerId, x: e.clientX, y: e.clientY, typed: false };
        repeat(button, 500);
      });
      pad.addEventListener('pointermove', function(e) {
        if (held && e.pointerId === held.id && !held.typed &&
            Math.hypot(e.clientX - held.x, e.clientY - held.y) >= HC.facts().drag.slop) {
          held = null;
          Page.padStop();
        }
      });
      pad.addEventListener('pointerup', function(e) {
        if (held && e.pointerId === held.id && !held.typed) Page.padPress(held.button);
        held = null;
        Page.padStop();
      });
      pad.addEventListener('pointercancel', function() {
        held = null;
        Page.padStop();
      });
      // A mouse that slides off the button lets go of it.
      pad.addEventListener('pointerout', function(e) {
        var button = e.target.closest('button[data-key]');
        if (button && !button.contains(e.relatedTarget) && !held) Page.padStop();
      });
      // A press from the keyboard (Enter or Space on a focused button) is a click of detail 0.
      pad.addEventListener('click', function(e) {
        var button = e.target.closest('button[data-key]');
        if (button && e.detail === 0) Page.padPress(button);
      });
      pad.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      var toggle = Page.element('pad-toggle');
      // Shown or not from the first paint (index.html), by the same rule.
      Page.showPad(Page.element('page').classList.contains('pad'));
      if (toggle) toggle.addEventListener('click', function() {
        var shown = !Page.element('page').classList.contains('pad');
        Page.showPad(shown);
        try { localStorage.setItem('hypercube.pad', shown ? 'shown' : 'hidden'); } catch (error) { /* private mode */ }
      });
    },

    showPad: function(shown) {
      Page.element('page').classList.toggle('pad', shown);
      var toggle = Page.element('pad-toggle');
      if (toggle) toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
    },

    setupBar: function() {
      var on = function(id, action) {
        var button = Page.element(id);
        if (button) button.addEventListener('click', action);
      };
      on('fullscreen', Page.toggleFullscreen);
      // Where the browser has no full screen, the button offers what it can.
      var full = Page.element('fullscreen');
      if (full && !Page.canFullscreen()) full.textContent = 'Full window';
      var refused = function() { Page.fullscreenRefused(null); };
      document.addEventListener('fullscreenerror', refused);
      document.addEventListener('webkitfullscreenerror', refused);
      on('leave-fullscreen', Page.toggleFullscreen);
      on('screenshot', PageCapture.screenshot);
      on('again', Choices.runAgain);
      on('reset-choices', Choices.reset);
      on('copy-link', Choices.copyLink);
      on('capture', PageCapture.toggle);
      var palette = Page.element('choice-palette');
      if (palette) palette.addEventListener('change', function() { Choices.choose('palette', palette.value); });
      var adapter = Page.element('choice-adapter');
      if (adapter) adapter.addEventListener('change', function() { Choices.choose('adapter', adapter.value); });
      var memory = Page.element('choice-memory');
      if (memory) memory.addEventListener('change', function() { Choices.choose('memory', memory.value); });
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

    // Full screen is the picture alone where a keyboard types; on a touch screen the whole
    // app, pad and all, with a button to leave it in the bar. The standard call, else the
    // prefixed one of older Safari; where there is neither (an iPhone's browsers), the app
    // fills the window and the status line says how to have it full screen. A refusal is said.
    fullscreenElement: function() {
      return document.fullscreenElement || document.webkitFullscreenElement || null;
    },
    canFullscreen: function() {
      var element = document.documentElement;
      return !!(element.requestFullscreen || element.webkitRequestFullscreen);
    },
    fullscreenRefused: function(error) {
      Page.setStatus('Full screen was refused by the browser' +
                     (error && error.message ? ': ' + error.message : '') + '.');
    },
    toggleFullscreen: function() {
      var page = Page.element('page');
      if (page.classList.contains('windowed')) {
        page.classList.remove('windowed');
        return;
      }
      var call = function(target, standard, prefixed) {
        try {
          var done = target[standard] ? target[standard]() : target[prefixed]();
          if (done && done.catch) done.catch(Page.fullscreenRefused);
        } catch (error) {
          Page.fullscreenRefused(error);
        }
      };
      if (Page.fullscreenElement()) {
        call(document, 'exitFullscreen', 'webkitExitFullscreen');
        return;
      }
      if (!Page.canFullscreen()) {
        page.classList.add('windowed');
        var installed = (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches) ||
                        navigator.standalone;
        Page.setStatus('This browser has no full screen for a page: the app fills the window.' +
                       (installed ? '' : ' For full screen, add it to the home screen (Share, then Add to Home Screen).'));
        return;
      }
      var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      call(Page.element(touch ? 'page' : 'monitor'), 'requestFullscreen', 'webkitRequestFullscreen');
    },

    // Hands the file to the browser as a download of that name.
    // The focus comes back to the page after it, for a browser that moves it to its
    // downloads (Firefox's panel): the next key is the program's.
    download: function(blob, name) {
      var before = document.activeElement;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      var since = Page.lastInput;
      var back = function() {
        if (!document.hasFocus()) window.focus();
        // Where the user has gone on since, the focus is theirs.
        if (document.activeElement === before || Page.lastInput !== since) return;
        if (before && before !== document.body && before.isConnected && before.focus) before.focus();
        else if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      };
      var until = performance.now() + 1000;
      var blurred = function() {
        if (performance.now() < until) setTimeout(back, 0); else window.removeEventListener('blur', blurred);
      };
      window.addEventListener('blur', blurred);
      [0, 250, 1000].forEach(function(delay) { setTimeout(back, delay); });
      setTimeout(function() {
        window.removeEventListener('blur', blurred);
        URL.revokeObjectURL(link.href);
      }, 1000);
    }
  }
});
