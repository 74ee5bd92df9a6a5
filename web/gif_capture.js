// The page's GIF capture: every picture the program shows, each lasting until the next one.

mergeInto(LibraryManager.library, {
  $PageGif__deps: ['$HC', '$Page'],
  $PageGif: {
    // The GIF capture: every picture the program shows, each lasting until the next one, in
    // hundredths of a second from the start. A GIF cannot show a picture for less than two
    // hundredths (viewers slow such frames down), so a picture that comes sooner takes the
    // place of the one before and inherits its start: the total time stays.
    capture: null,

    toggleCapture: function() {
      if (PageGif.capture) {
        PageGif.stopCapture();
        return;
      }
      if (!HC.width) return;
      PageGif.capture = { width: HC.width, height: HC.height, stride: HC.stride, start: performance.now(),
                         frames: [], pending: HC.bits.slice(), pendingCs: 0 };
      PageGif.showCapture();
    },

    centiseconds: function(time) {
      return Math.round((time - PageGif.capture.start) / 10);
    },

    // The picture now on the canvas, shown from `time` on.
    captureFrame: function(time) {
      var c = PageGif.capture;
      if (!c || c.width !== HC.width || c.height !== HC.height) return;
      var cs = PageGif.centiseconds(time);
      if (cs - c.pendingCs >= 2) {
        c.frames.push({ bits: c.pending, delay: cs - c.pendingCs });
        c.pendingCs = cs;
      }
      c.pending = HC.bits.slice();
    },

    stopCapture: function() {
      var c = PageGif.capture;
      PageGif.capture = null;
      PageGif.showCapture();
      var end = Math.round((performance.now() - c.start) / 10);
      c.frames.push({ bits: c.pending, delay: Math.max(2, end - c.pendingCs) });
      Page.download(new Blob([PageGif.encodeGif(c)], { type: 'image/gif' }), Page.pictureName('gif'));
    },

    showCapture: function() {
      var button = Page.element('capture');
      if (!button) return;
      button.setAttribute('aria-pressed', PageGif.capture ? 'true' : 'false');
      button.textContent = PageGif.capture ? 'Stop GIF' : 'Record GIF';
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
          PageGif.lzw(frame.bits, c, out);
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
    }
  }
});
