#pragma once
// Two-colour PNG pictures, one pixel per pixel: index 0 the background, 1 the foreground.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/byte_sink.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

// The screen as a PNG into the sink (libpng natively; in the page, where it is not built,
// WritePlainPng). False when it could not be encoded, with libpng's words in `why`; the sink
// is neither closed nor abandoned.
bool WritePng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink,
              std::string& why);

// The same PNG with its picture data stored, not compressed: zlib's framing and checksums
// around the rows as they are. Any reader decodes it to the same pixels.
bool WritePlainPng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink);

// The parts of that PNG, for a host with a deflate of its own (the page's browser): the
// picture data (each row its filter byte, none, and the packed pixels), the same in zlib's
// format with stored blocks, and the PNG around picture data in zlib's format.
std::vector<std::uint8_t> PngRows(const Screen& screen);
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& rows);
bool WritePngAround(int width, int height, Rgb foreground, Rgb background,
                    const std::vector<std::uint8_t>& zlib, ByteSink& sink);

// The screen as a PNG in memory; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground = {255, 255, 255},
                                    Rgb background = {0, 0, 0});

}  // namespace platform
