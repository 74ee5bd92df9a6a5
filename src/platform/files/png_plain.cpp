/*
 * Builds a 1-bit palette PNG without libpng or a compressor. PngRows lays out the picture data,
 * StoredZlib wraps it uncompressed, and WritePngAround puts the signature and chunks around it;
 * WritePlainPng runs all three. A caller with its own deflate can replace the middle step. Under
 * Emscripten, WritePng and EncodePng are built on the same path.
 */
#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/files/png.hpp"

namespace platform {
namespace {

// Entry n is what byte n leaves after eight shifts through the reflected CRC-32 polynomial: 128
// reaches 1 after seven, so the eighth makes table[128] 0xEDB88320.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// The inversions on exit and entry cancel out between calls, so one result can be passed as crc
// for the next piece, as Chunk does with type and data.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Big32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One chunk: length, type, data, and the CRC of type and data.
bool Chunk(ByteSink& sink, const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> head;
    Big32(head, static_cast<std::uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    std::vector<std::uint8_t> tail;
    Big32(tail, Crc(data.data(), data.size(), Crc(head.data() + 4, 4)));
    return sink.Write(head.data(), head.size()) && sink.Write(data.data(), data.size()) &&
           sink.Write(tail.data(), tail.size());
}

}  // namespace

std::vector<std::uint8_t> PngRows(const Screen& screen) {
    // The packed screen rows are PNG's 1-bit rows already.
    std::vector<std::uint8_t> raw;
    const auto stride = static_cast<std::size_t>(screen.stride);
    // PNG wants (width + 7) / 8 bytes a row, so stride must equal that: 640 by 200 gives 81 * 200
    // = 16200 bytes.
    raw.reserve((stride + 1) * static_cast<std::size_t>(screen.height));
    for (int y = 0; y < screen.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), screen.Row(y), screen.Row(y) + stride);
    }
    return raw;
}

std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
    // A header for deflate with a 32 KiB window, stored blocks of at most 65535 bytes, the
    // Adler-32 of the raw data.
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t at = 0;
    do {
        // The length field has 16 bits: 70000 bytes become blocks of 65535 and 4465, the second
        // marked last. Empty input still gets one final block of length 0.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 0xFFFF);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n & 0xFF));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        z.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        // Reducing at each byte keeps both sums within 16 bits: a single byte 1 gives a = 2, b = 2
        // and the checksum 0x00020002.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Big32(z, (b << 16) | a);
    return z;
}

bool WritePngAround(int width, int height, Rgb foreground, Rgb background,
                    const std::vector<std::uint8_t>& zlib, ByteSink& sink) {
    if (width <= 0 || height <= 0) return false;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!sink.Write(kSignature, sizeof kSignature)) return false;
    std::vector<std::uint8_t> header;
    Big32(header, static_cast<std::uint32_t>(width));
    Big32(header, static_cast<std::uint32_t>(height));
    // 1 bit a pixel, palette, deflate, adaptive filters (each row: none), not interlaced.
    header.insert(header.end(), {1, 3, 0, 0, 0});
    // Clear bits select entry 0, so the background must come first.
    const std::vector<std::uint8_t> palette{background.r, background.g, background.b,
                                            foreground.r, foreground.g, foreground.b};
    return Chunk(sink, "IHDR", header) && Chunk(sink, "PLTE", palette) &&
           Chunk(sink, "IDAT", zlib) && Chunk(sink, "IEND", {});
}

bool WritePlainPng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink) {
    // Checked before PngRows, where a negative height would turn into a huge reserve.
    if (screen.width <= 0 || screen.height <= 0) return false;
    return WritePngAround(screen.width, screen.height, foreground, background,
                          StoredZlib(PngRows(screen)), sink);
}

#ifdef __EMSCRIPTEN__
bool WritePng(const Screen& screen, Rgb foreground, Rgb background, ByteSink& sink,
              std::string& why) {
    if (WritePlainPng(screen, foreground, background, sink)) return true;
    // A size refused before any write leaves the sink ok; when the sink itself failed, why is
    // emptied.
    why = sink.ok() ? "no picture" : "";
    return false;
}

std::vector<std::uint8_t> EncodePng(const Screen& screen, Rgb foreground, Rgb background) {
    MemorySink sink;
    if (!WritePlainPng(screen, foreground, background, sink)) return {};
    return sink.Take();
}
#endif

}  // namespace platform
