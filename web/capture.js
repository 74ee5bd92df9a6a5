// The page's screenshots and GIFs, made by the program's own capture (the same files as the
// native --screenshot and --gif, named as the window names them); the page only hands the
// finished bytes to a download. Both are raw: the emulated screen, white on black.

mergeInto(LibraryManager.library, {
  $PageCapture__deps: ['$HC', '$Page', 'malloc', 'free'],
  $PageCapture: {
    white: 0xffffff,

    // Calls `use` with the address of a copy of the picture on the canvas, in the module's
    // memory: the screen itself may be gone (the program has ended) or changed since.
    withPicture: function(use) {
      var size = HC.bits.length;
      var copy = _malloc(size || 1);
      HEAPU8.set(HC.bits, copy);
      try {
        return use(copy);
      } finally {
        _free(copy);
      }
    },

    toggle: function() {
      if (_hc_capture_running()) {
        PageCapture.deliver(_hc_capture_stop(performance.now()), 'image/gif');
      } else if (HC.width) {
        _hc_capture_start(0, PageCapture.white);
        // The picture on show is the first frame.
        var now = performance.now();
        PageCapture.withPicture(function(copy) {
          _hc_capture_picture(copy, HC.width, HC.height, HC.stride, now);
        });
      }
      PageCapture.showState();
    },

    // A picture shown from `time` on (performance.now()), still at `address` of the module.
    picture: function(address, width, height, stride, time) {
      _hc_capture_picture(address, width, height, stride, time);
    },

    screenshot: function() {
      if (!HC.width) return;
      PageCapture.deliver(PageCapture.withPicture(function(copy) {
        return _hc_screenshot(copy, HC.width, HC.height, HC.stride, 0, PageCapture.white);
      }), 'image/png');
    },

    // The file the capture has made (`size` bytes, 0 for none) as a download; the reason in
    // the status line when there is none.
    deliver: function(size, type) {
      if (!size) {
        Page.setStatus(UTF8ToString(_hc_output_error()));
        return;
      }
      var address = _hc_output_bytes();
      var bytes = HEAPU8.slice(address, address + size);
      var name = UTF8ToString(_hc_output_name());
      _hc_output_release();
      Page.download(new Blob([bytes], { type: type }), name);
    },

    showState: function() {
      var button = Page.element('capture');
      if (!button) return;
      var running = !!_hc_capture_running();
      button.setAttribute('aria-pressed', running ? 'true' : 'false');
      button.textContent = running ? 'Stop GIF' : 'Record GIF';
    }
  }
});
