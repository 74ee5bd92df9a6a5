// The page's screenshots and GIFs, made by the program's own capture (the same files as the
// native --screenshot and --gif, named as the window names them), which the C++ half feeds with
// every shown picture (hc_capture, page_picture.cpp); the page only deflates a PNG's picture
// data with the browser's own deflate and hands the finished bytes to a download.

mergeInto(LibraryManager.library, {
  $PageCapture__deps: ['$HC', '$Page', 'malloc', 'free'],
  $PageCapture: {
    // hc_capture's asks (page_picture.cpp).
    release: 0,
    screenshotData: 1,
    screenshotDone: 2,
    gif: 3,

    // hc_capture's answer: the file (bytes, a copy), its name, the reason there is none, and
    // whether a GIF is being recorded.
    ask: function(what, data) {
      var address = 0, size = data ? data.length : 0;
      if (data) {
        address = _malloc(size);
        HEAPU8.set(data, address);
      }
      var out = _hc_capture(what, performance.now(), address, size) >> 2;
      if (address) _free(address);
      var bytes = HEAPU32[out];
      return { bytes: HEAPU8.slice(bytes, bytes + HEAP32[out + 1]), name: UTF8ToString(HEAPU32[out + 2]),
               error: UTF8ToString(HEAPU32[out + 3]), capturing: !!HEAP32[out + 4] };
    },

    toggle: function() {
      // Starts with the picture on show as the first frame, or ends the GIF.
      var out = PageCapture.ask(PageCapture.gif);
      if (!out.capturing) PageCapture.deliver(out, 'image/gif');
      PageCapture.showState(out.capturing);
    },

    screenshot: function() {
      if (!HC.view) return;
      var data = PageCapture.ask(PageCapture.screenshotData);
      if (!data.bytes.length) {
        Page.setStatus(data.error);
        return;
      }
      var done = function(zlib) {
        PageCapture.deliver(PageCapture.ask(PageCapture.screenshotDone, zlib), 'image/png');
      };
      // zlib's format, as PNG holds it; without the browser's deflate the data is stored.
      if (typeof CompressionStream === 'undefined') return done(null);
      new Response(new Blob([data.bytes]).stream().pipeThrough(new CompressionStream('deflate')))
        .arrayBuffer().then(function(zlib) { done(new Uint8Array(zlib)); }, function() { done(null); });
    },

    // The file made as a download; the reason in the status line when there is none.
    deliver: function(out, type) {
      PageCapture.ask(PageCapture.release);
      if (!out.bytes.length) {
        if (out.error) Page.setStatus(out.error);
        return;
      }
      Page.download(new Blob([out.bytes], { type: type }), out.name);
    },

    showState: function(running) {
      var button = Page.element('capture');
      if (!button) return;
      button.setAttribute('aria-pressed', running ? 'true' : 'false');
      button.textContent = running ? 'Stop GIF' : 'Record GIF';
    }
  }
});
