#pragma once
// The presenter as C calls for the page's script (and for the tests, which call them natively).
// One picture: set its size in device pixels, scaling and phosphor colour, then present the
// packed screen; the answer points at width x height RGBA pixels, and the changed rows and
// spans are read after it.
#include <cstdint>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

extern "C" {
void hc_presenter_size(int width, int height);
int hc_presenter_scaling(const char* name);  // 0, or -1 for a name that is no scaling mode
void hc_presenter_palette(int r, int g, int b);
void hc_presenter_repaint(int x, int y, int width, int height);
const std::uint8_t* hc_presenter_present(const std::uint8_t* bits, int width, int height,
                                         int stride);
int hc_presenter_width();
int hc_presenter_height();
int hc_presenter_row_lo();  // the changed rows [row_lo, row_hi) of the last present
int hc_presenter_row_hi();
int hc_presenter_span_count();
const int* hc_presenter_spans();  // x, y, w, h of each changed span
}
