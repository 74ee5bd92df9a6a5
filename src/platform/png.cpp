/*
 * Encodes a packed one-bit screen as a PNG held in memory, using libpng. EncodePng registers
 * callbacks that collect libpng's output in a vector, then sends the header, palette, rows and end
 * in the order the format needs.
 */
#include "platform/png.hpp"

#include <png.h>

#include <stdexcept>

namespace platform {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes are already in the vector. With no callback given, libpng would fall back to flushing
// the vector's pointer as a stdio FILE.
void Flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground, Rgb background) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) throw std::runtime_error("PNG encoder unavailable");
    png_infop info = png_create_info_struct(png);
    // libpng reports a later error by jumping back to this setjmp, which then returns non-zero, so
    // one branch frees both structures for either failure.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 1, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The order matters: a clear pixel bit picks entry 0, the background, and a set bit picks
    // entry 1.
    png_color palette[2] = {{background.r, background.g, background.b},
                            {foreground.r, foreground.g, foreground.b}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // The packed screen rows are already PNG's 1-bit rows: leftmost pixel in the top bit.
    for (int y = 0; y < screen.height; ++y)
        png_write_row(png, const_cast<png_bytep>(screen.Row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace platform
