// The page's screenshots and GIFs, made by the program's own capture (the same files as the
// native --screenshot and --gif, named as the window names them); the page only hands the
// finished bytes to a download. Both are raw: the emulated screen, white on black.

mergeInto(LibraryManager.library, {
  $PageCapture__deps: ['$HC', '$Page'],
  $PageCapture: {
    white: 0xffffff,

    toggle: function() {
      if (_hc_capture_running()) {
        PageCapture.deliver(_hc_capture_stop(performance.now()), 'image/gif');
      } else if (HC.width) {
        _hc_capture_start(0, PageCapture.white);
        // The picture on show is the first frame.
        _hc_capture_picture(HC.picture, HC.width, HC.height, HC.stride, performance.now());
      }
      PageCapture.showState();
    },

    // A picture shown from `time` on (performance.now()), still at `address` of the module.
    picture: function(address, width, height, stride, time) {
      _hc_capture_picture(address, width, height, stride, time);
    },

    screenshot: function() {
      if (!HC.width) return;
      // The picture on show, which outlives the program's screen.
      PageCapture.deliver(_hc_screenshot(HC.picture, HC.width, HC.height, HC.stride, 0,
                                         PageCapture.white), 'image/png');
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
