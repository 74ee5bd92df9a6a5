#include "platform/files/png.hpp"

#include <png.h>

#include <cstring>

namespace platform {
namespace {

// libpng reports its errors by a long jump; no C++ object lives in the frames it leaves.
void ToSink(png_structp png, png_bytep data, png_size_t length) {
    if (!static_cast<ByteSink*>(png_get_io_ptr(png))->Write(data, length))
        png_error(png, "write failed");
}

void Flush(png_structp) {}

// libpng's words for a failure, kept without allocating (memory may be what ran out).
struct Why {
    char text[96] = {};
};

// Quiet: the failure is reported once, by the caller.
void Warn(png_structp, png_const_charp) {}
void Stop(png_structp png, png_const_charp message) {
    auto* why = static_cast<Why*>(png_get_error_ptr(png));
    if (why != nullptr && message != nullptr) {
        std::strncpy(why->text, message, sizeof why->text - 1);
    }
    png_longjmp(png, 1);
}

// False when libpng failed (memory, or the sink).
bool Encode(const Screen& screen, Rgb foreground, Rgb background, ByteSink* sink, Why* why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, Stop, Warn);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, ToSink, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 1, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{background.r, background.g, background.b},
                            {foreground.r, foreground.g, foreground.b}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // The packed screen rows are already PNG's 1-bit rows: leftmost pixel in the top bit.
    for (int y = 0; y < screen.height; ++y)
        png_write_row(png, const_cast<png_bytep>(screen.Row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink,
              std::string& why) {
    if (screen.width <= 0 || screen.height <= 0) return false;
    Why words;
    if (Encode(screen, foreground, background, &sink, &words)) return true;
    why = words.text;
    return false;
}

std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground, Rgb background) {
    MemorySink sink;
    std::string why;
    if (!WritePng(screen, foreground, background, sink, why)) return {};
    return sink.Take();
}

}  // namespace platform
