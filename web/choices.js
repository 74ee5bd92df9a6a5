// The page's choices (adapter, memory, palette): in the query string, so the address bar
// describes what is shown, and in localStorage as the next visit's defaults; and the link that
// opens the view as it stands.

mergeInto(LibraryManager.library, {
  $Choices__deps: ['$HC', '$Page'],
  $Choices: {
    made: false,  // the controls are filled from the program's facts once
    // The run was started from the choices kept by an earlier visit, none changed since: a
    // failed start then offers to forget them.
    fromStore: false,
    // The search string the program reads: a visit with no choices of its own takes those
    // made last time.
    searchString: function() {
      if (!window.location.search) {
        var stored = Choices.storedChoices(), query = new URLSearchParams();
        HC.facts().choices.forEach(function(name) {
          if (typeof stored[name] === 'string' && stored[name]) query.set(name, stored[name]);
        });
        var given = query.toString();
        if (given) history.replaceState(null, '', window.location.pathname + '?' + given);
        Choices.fromStore = !!given;
      }
      Choices.showChoices();
      return Choices.withKept(window.location.search);
    },

    // A view whose link would be too long is kept beside it, in this tab's sessionStorage,
    // and the address bar says so with `kept=1` in place of its keys: a reload shows it
    // however long the history. Elsewhere (the address copied to another browser) the page
    // does not know `kept` and starts afresh.
    keptName: 'kept',
    withKept: function(search) {
      var parts = search.replace(/^\?/, '').split('&').filter(Boolean);
      var at = parts.indexOf(Choices.keptName + '=1');
      if (at < 0) return search;
      var keys = null;
      try { keys = sessionStorage.getItem('hypercube.view'); } catch (error) { /* no storage */ }
      parts.splice(at, 1);
      if (keys) parts = parts.filter(function(part) { return part.split('=')[0] !== 'keys'; }).concat([keys]);
      return parts.length ? '?' + parts.join('&') : '';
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

    // The address bar follows the view: the keys the program has taken replace the query's
    // `keys` (the other parts as written), so a reload shows what is shown now. Replaced at
    // most every 200 ms, and once more when the page goes, as a browser limits replaceState.
    following: null,
    follow: function() {
      if (Choices.following) return;
      var run = HC.runs;
      Choices.following = setTimeout(function() {
        Choices.following = null;
        if (run === HC.runs && !HC.restartPending) Choices.followNow();
      }, 200);
    },
    flush: function() {
      if (!Choices.following) return;
      Choices.stopFollowing();
      if (!HC.restartPending) Choices.followNow();
    },
    stopFollowing: function() {
      clearTimeout(Choices.following);
      Choices.following = null;
    },
    followNow: function() {
      var link = Choices.link();
      var keys = link.slice(link.indexOf('?') + 1).split('&').filter(function(part) {
        return part.split('=')[0] === 'keys';
      })[0];
      var kept = Choices.keptName + '=1';
      var parts = window.location.search.replace(/^\?/, '').split('&').filter(function(part) {
        return part && part !== kept;
      });
      if (link.length > HC.facts().longestLink) {
        try {
          sessionStorage.setItem('hypercube.view', keys);
          keys = kept;
        } catch (error) {
          return;  // nowhere to keep it: the address bar keeps the last view that fitted
        }
      }
      var at = parts.findIndex(function(part) { return part.split('=')[0] === 'keys'; });
      if (at < 0) {
        if (keys) parts.push(keys);
      } else if (keys) {
        parts[at] = keys;
      } else {
        parts.splice(at, 1);
      }
      var search = parts.length ? '?' + parts.join('&') : '';
      if (search !== window.location.search)
        history.replaceState(null, '', window.location.pathname + search);
    },

    // Run again starts afresh: none of the last run's keys.
    runAgain: function() {
      Choices.stopFollowing();
      history.replaceState(null, '', window.location.pathname +
                           Choices.withChoice(Choices.withChoice(window.location.search, 'keys', ''),
                                              Choices.keptName, ''));
      HC.restart();
    },

    // Forgets the kept choices and starts afresh with the program's defaults.
    reset: function() {
      Choices.stopFollowing();
      try { localStorage.removeItem('hypercube.choices'); } catch (error) { /* private mode */ }
      history.replaceState(null, '', window.location.pathname);
      Choices.fromStore = false;
      Choices.showChoices();
      HC.restart();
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
      Choices.flush();
      var search = Choices.withChoice(window.location.search, name, value);
      // A value the program would refuse is neither kept nor used: the choice stays as it was.
      var error = Choices.queryError(Choices.withChoice('', name, value));
      if (error) {
        Page.setStatus('Not changed: ' + error);
        Choices.showChoices();
        return;
      }
      // A changed machine restarts the program: asked first while it runs.
      var machine = name !== 'palette';
      if (machine && HC.state !== 'ended' &&
          !window.confirm('Restart the program with the new ' + name + '? What it shows now is lost.')) {
        Choices.showChoices();
        return;
      }
      history.replaceState(null, '', window.location.pathname + search);
      Choices.fromStore = false;
      var stored = Choices.storedChoices();
      if (value === '' || value === null) delete stored[name]; else stored[name] = value;
      try { localStorage.setItem('hypercube.choices', JSON.stringify(stored)); } catch (error) { /* private mode */ }
      if (machine) {
        HC.restart();
      } else {
        var palette = HC.facts().palettes.findIndex(function(p) { return p.name === value; });
        if (palette >= 0) HC.setPhosphor(palette);
      }
    },

    queryError: function(search) {
      var size = lengthBytesUTF8(search) + 1;
      var text = _malloc(size);
      stringToUTF8(search, text, size);
      var error = UTF8ToString(_hc_query_error(text));
      _free(text);
      return error;
    },

    // The controls show the choices of the query string.
    showChoices: function() {
      if (!Choices.made) {
        Choices.made = true;
        Page.makeChoices();
      }
      var query = new URLSearchParams(window.location.search);
      var set = function(id, value) {
        var control = Page.element(id);
        if (!control) return;
        if (control.tagName === 'SELECT' && value &&
            ![].some.call(control.options, function(o) { return o.value === value; })) {
          control.add(new Option(value, value));
        }
        control.value = value;
      };
      set('choice-palette', query.get('palette') || HC.facts().palettes[0].name);
      set('choice-adapter', query.get('adapter') || HC.facts().defaultAdapter);
      set('choice-memory', query.get('memory') || '');
    },

    // A link to what the page shows: its choices and every key typed since the start. Once the
    // run has ended, every key but the one it ended on (Esc): the link starts the program again
    // at the view where it ended, rather than end it again at once.
    link: function() {
      var keys = HC.state === 'ended' ? HC.typed.slice(0, -1) : HC.typed.concat(HC.queuedKeys());
      var buffer = _malloc(4 * keys.length + 4);
      HEAP32.set(keys, buffer >> 2);
      var size = lengthBytesUTF8(window.location.search) + 1;
      var search = _malloc(size);
      stringToUTF8(window.location.search, search, size);
      var query = UTF8ToString(_hc_link_query(search, buffer, keys.length));
      _free(search);
      _free(buffer);
      return window.location.origin + window.location.pathname + query;
    },

    copyLink: function() {
      var link = Choices.link();
      var said = function(text) { Page.setStatus(text); };
      var longest = HC.facts().longestLink;
      if (link.length > longest) {
        said('No link copied: it would be ' + link.length + ' characters, over the ' + longest +
             ' a link may have (a reload in this tab still shows this view). Held keys make ' +
             'short links; Run again starts afresh.');
        return;
      }
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(link).then(function() {
          said('Link copied: it opens this view.');
        }, function() {
          said('Link: ' + link);
        });
      } else {
        said('Link: ' + link);
      }
    }
  }
});
