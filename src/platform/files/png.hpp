#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/palette.hpp"
#include "platform/pc/screen.hpp"

namespace platform {

class OutputFile;

// The screen as a two-colour PNG, one pixel per pixel; empty when it cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground = {255, 255, 255},
                                    Rgb background = {0, 0, 0});

// The same written into a file as it is encoded. Empty, or the error naming the file; the
// file is committed only when the whole picture is in it.
std::string SavePng(const std::string& path, const Screen& screen, Rgb foreground = {255, 255, 255},
                    Rgb background = {0, 0, 0});

}  // namespace platform
