#include "platform/graph.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/font.hpp"
#include "platform/machine.hpp"

using platform::TheMachine;

namespace {

// What each driver takes from the pool at initgraph: the driver itself and its buffers.
constexpr std::uint16_t kCgaDriverBytes = 10349;
constexpr std::uint16_t kHerculesDriverBytes = 10221;

constexpr int kImageHeaderBytes = 4;
constexpr int kImageTrailerBytes = 2;

// The machine never moves: it is looked up once, not at every drawing call.
platform::Machine& M() {
    static platform::Machine& machine = TheMachine();
    return machine;
}
platform::GraphState& G() { return M().graph; }
platform::Screen& S() { return M().screen; }

std::uint8_t Ink(int color) { return color != 0 ? 1 : 0; }

void Touch() { ++S().version; }

// Lines wholly on the screen take the same Bresenham steps as ClippedLine below, with a byte
// pointer and a one-bit mask in place of (x, y) and no bounds checks. Where |dx| >= |dy| every
// step moves x and may move y (a flat line); otherwise every step moves y and may move x.
template <bool kSet>
inline unsigned Plot(unsigned byte, unsigned mask) {
    return kSet ? byte | mask : byte & ~mask;
}

// Pixel i of a byte, counted in the line's direction: from bit 7 going right, from bit 0 left.
template <bool kRight>
constexpr unsigned Bit(int i) {
    return kRight ? 0x80u >> i : 0x01u << i;
}

template <bool kSet, bool kRight>
class FlatLine {
  public:
    FlatLine(std::uint8_t* p, int err, int dx, int dy, std::ptrdiff_t down)
        : p_(p), byte_(*p), t_(err - (dx >> 1) - 1), dx_(dx), dy_(dy), down_(down) {}

    // `pixels` pixels from pixel `first` of the first byte on.
    void Draw(int first, int pixels) {
        byte_ = Plot<kSet>(byte_, Bit<kRight>(first));
        int next = first + 1;
        int left = pixels - 1;
        if (next + left > 8) {
            // The rest of the first byte, then whole bytes with constant masks.
            switch (next) {
                case 1:
                    Pixel<1>();
                    [[fallthrough]];
                case 2:
                    Pixel<2>();
                    [[fallthrough]];
                case 3:
                    Pixel<3>();
                    [[fallthrough]];
                case 4:
                    Pixel<4>();
                    [[fallthrough]];
                case 5:
                    Pixel<5>();
                    [[fallthrough]];
                case 6:
                    Pixel<6>();
                    [[fallthrough]];
                case 7:
                    Pixel<7>();
                    [[fallthrough]];
                default:
                    break;
            }
            left -= 8 - next;
            for (; left >= 8; left -= 8) {
                NextByte();
                Pixel<0>(), Pixel<1>(), Pixel<2>(), Pixel<3>();
                Pixel<4>(), Pixel<5>(), Pixel<6>(), Pixel<7>();
            }
            if (left == 0) {
                *p_ = static_cast<std::uint8_t>(byte_);
                return;
            }
            NextByte();
            next = 0;
        }
        // The last pixels, all in one byte.
        switch (left == 0 ? 8 : next) {
            case 0:
                if (Last<0>(left)) return;
                [[fallthrough]];
            case 1:
                if (Last<1>(left)) return;
                [[fallthrough]];
            case 2:
                if (Last<2>(left)) return;
                [[fallthrough]];
            case 3:
                if (Last<3>(left)) return;
                [[fallthrough]];
            case 4:
                if (Last<4>(left)) return;
                [[fallthrough]];
            case 5:
                if (Last<5>(left)) return;
                [[fallthrough]];
            case 6:
                if (Last<6>(left)) return;
                [[fallthrough]];
            case 7:
                Last<7>(left);
                return;
            default:
                *p_ = static_cast<std::uint8_t>(byte_);
        }
    }

  private:
    // The step that leads to pixel kI, then the pixel. 2 * err <= dx moves a row: t_ is err
    // less half of dx, less one, so the test is of the sign that adding dy last has just set.
    template <int kI>
    void Pixel() {
        if (t_ < 0) {
            *p_ = static_cast<std::uint8_t>(byte_);
            p_ += down_;
            byte_ = *p_;
            t_ += dx_;
        }
        byte_ = Plot<kSet>(byte_, Bit<kRight>(kI));
        t_ += dy_;
    }
    // Pixel kI of the last byte; true when it was the line's last.
    template <int kI>
    bool Last(int& left) {
        Pixel<kI>();
        if (--left > 0) return false;
        *p_ = static_cast<std::uint8_t>(byte_);
        return true;
    }
    void NextByte() {
        *p_ = static_cast<std::uint8_t>(byte_);
        p_ += kRight ? 1 : -1;
        byte_ = *p_;
    }

    std::uint8_t* p_;
    unsigned byte_;  // *p_ as drawn so far
    int t_;
    const int dx_, dy_;
    const std::ptrdiff_t down_;
};

template <bool kSet, bool kRight>
void SteepLine(std::uint8_t* p, unsigned mask, int pixels, int err, int dx, int dy,
               std::ptrdiff_t down) {
    // 2 * err >= dy (dy <= 0) moves a column: t is err less half of dy. Each pixel takes the
    // step that leads to it first and adds dx last, so the test is of the sign just set.
    int t = err - dy / 2;
    auto pixel = [&] {
        if (t >= 0) {
            t += dy;
            if constexpr (kRight) {
                mask >>= 1;
                if (mask == 0) {
                    mask = 0x80;
                    ++p;
                }
            } else {
                mask <<= 1;
                if (mask == 0x100) {
                    mask = 0x01;
                    --p;
                }
            }
        }
        p += down;
        *p = static_cast<std::uint8_t>(Plot<kSet>(*p, mask));
        t += dx;
    };
    *p = static_cast<std::uint8_t>(Plot<kSet>(*p, mask));
    int left = pixels - 1;
    for (; left >= 4; left -= 4) pixel(), pixel(), pixel(), pixel();
    for (; left > 0; --left) pixel();
}

template <bool kSet>
[[gnu::noinline]] void InsideLine(platform::Screen& s, int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const std::ptrdiff_t down = y0 < y1 ? s.stride : -s.stride;
    std::uint8_t* p = s.Row(y0) + (x0 >> 3);
    const int bit = x0 & 7;
    if (dx >= -dy) {
        if (x0 < x1)
            FlatLine<kSet, true>(p, dx + dy, dx, dy, down).Draw(bit, dx + 1);
        else
            FlatLine<kSet, false>(p, dx + dy, dx, dy, down).Draw(7 - bit, dx + 1);
    } else {
        if (x0 < x1)
            SteepLine<kSet, true>(p, 0x80u >> bit, 1 - dy, dx + dy, dx, dy, down);
        else
            SteepLine<kSet, false>(p, 0x80u >> bit, 1 - dy, dx + dy, dx, dy, down);
    }
}

// Pixels off the screen are skipped one by one.
[[gnu::noinline]] void ClippedLine(platform::Screen& s, int x0, int y0, int x1, int y1,
                                   std::uint8_t ink) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        s.Put(x0, y0, ink);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Both end points are drawn.
inline void Line(platform::Screen& s, int x0, int y0, int x1, int y1, std::uint8_t ink) {
    // Every pixel between two points on the screen is on the screen.
    if (s.Inside(x0, y0) && s.Inside(x1, y1)) {
        if (ink)
            InsideLine<true>(s, x0, y0, x1, y1);
        else
            InsideLine<false>(s, x0, y0, x1, y1);
    } else {
        ClippedLine(s, x0, y0, x1, y1, ink);
    }
}

void Text(int x, int y, const std::string& text) {
    auto& s = S();
    const std::uint8_t ink = Ink(G().color);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cx = x + 8 * static_cast<int>(i);
        if (cx >= s.width || cx + 8 <= 0) continue;
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t row = platform::GlyphRow(static_cast<unsigned char>(text[i]), r);
            if (row == 0) continue;
            for (int c = 0; c < 8; ++c)
                if (row & (0x80 >> c)) s.Put(cx + c, y + r, ink);
        }
    }
}

void WriteU16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
unsigned ReadU16(const std::uint8_t* p) { return p[0] | (static_cast<unsigned>(p[1]) << 8); }

// Reads `count` bits of a packed row starting at bit `from` (may lie outside the row: 0).
std::uint8_t BitsAt(const std::uint8_t* row, int row_bits, int from) {
    // Eight pixels starting at `from`, leftmost in bit 7.
    if (from >= 0 && from + 8 <= row_bits) {
        const int byte = from >> 3;
        const int shift = from & 7;
        if (shift == 0) return row[byte];
        const unsigned pair = (static_cast<unsigned>(row[byte]) << 8) |
                              (byte + 1 < (row_bits + 7) / 8 ? row[byte + 1] : 0);
        return static_cast<std::uint8_t>(pair >> (8 - shift));
    }
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        const int b = from + i;
        if (b >= 0 && b < row_bits && (row[b >> 3] & (0x80 >> (b & 7)))) out |= 0x80 >> i;
    }
    return out;
}

// Bit-shifted copies of packed rows move 16 bytes at a time: each byte's bits shifted in a
// wide word, with the bits that crossed into a neighbour masked off, so it works on any byte
// order.
#if defined(__GNUC__)
using Bytes16 = std::uint64_t __attribute__((vector_size(16)));
#else
struct Bytes16 {
    std::uint64_t a, b;
    Bytes16 operator<<(unsigned n) const { return {a << n, b << n}; }
    Bytes16 operator>>(unsigned n) const { return {a >> n, b >> n}; }
    Bytes16 operator&(const Bytes16& o) const { return {a & o.a, b & o.b}; }
    Bytes16 operator|(const Bytes16& o) const { return {a | o.a, b | o.b}; }
};
#endif

template <typename W>
inline W Load(const std::uint8_t* p) {
    W w;
    std::memcpy(&w, p, sizeof w);
    return w;
}
template <typename W>
inline void Store(std::uint8_t* p, W w) {
    std::memcpy(p, &w, sizeof w);
}

// dst[k] = a[k] << l | a[k + 1] >> (8 - l) for k < n, with l < 8 and dst[n - 1] masked by
// `last`: reads a[0..n]. The last word is placed to end at n, overlapping the one before, so
// nothing past dst[n - 1] is written and the last byte is masked before it is stored.
class ShiftedCopy {
  public:
    ShiftedCopy(unsigned l, std::uint8_t last)
        : l_(l),
          last_(last),
          high_(0x0101010101010101u * ((0xFFu << l) & 0xFFu)),
          low_(0x0101010101010101u * (0xFFu >> (8 - l))),
          high16_{high_, high_},
          low16_{low_, low_} {
        // The mask of a word's last byte in memory order, made in registers: bytes stored and
        // read back as a word would wait for the stores to drain.
        const int top = std::endian::native == std::endian::little ? 56 : 0;
        tail8_ = ~(std::uint64_t{0xFF} << top) | (std::uint64_t{last} << top);
        tail16_ = Bytes16{~std::uint64_t{0}, tail8_};
    }

    void operator()(std::uint8_t* dst, const std::uint8_t* a, int n) const {
        if (n >= 16) {
            for (int k = 0; k + 16 < n; k += 16)
                Store(dst + k, Word<Bytes16>(a + k, high16_, low16_));
            Store(dst + n - 16, Word<Bytes16>(a + n - 16, high16_, low16_) & tail16_);
        } else if (n >= 8) {
            Store(dst, Word<std::uint64_t>(a, high_, low_));
            Store(dst + n - 8, Word<std::uint64_t>(a + n - 8, high_, low_) & tail8_);
        } else {
            for (int k = 0; k < n; ++k)
                dst[k] = static_cast<std::uint8_t>((a[k] << l_) | (a[k + 1] >> (8 - l_)));
            if (n > 0) dst[n - 1] &= last_;
        }
    }

  private:
    // Every byte of the word shifted left, filled from the top of the byte after it.
    template <typename W>
    W Word(const std::uint8_t* a, W keep_high, W keep_low) const {
        return ((Load<W>(a) << l_) & keep_high) | ((Load<W>(a + 1) >> (8 - l_)) & keep_low);
    }

    unsigned l_;
    std::uint8_t last_;
    std::uint64_t high_, low_;
    Bytes16 high16_, low16_, tail16_;
    std::uint64_t tail8_;
};

// Rows of 17 to 32 bytes, as the view's are, take one 32-byte word each, in the widest
// registers the processor has.
#if defined(__GNUC__)
#define HYPERCUBE_WIDE_ROWS 1
using Bytes32 = std::uint64_t __attribute__((vector_size(32)));
using Each32 = std::uint8_t __attribute__((vector_size(32)));  // the same, byte by byte
// Each byte's index, to make masks from in registers: a word stored in pieces and read back
// whole would wait for the stores to drain.
constexpr Each32 kIndex32{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// The low byte of v in every byte of a word.
constexpr std::uint64_t Spread(unsigned v) { return 0x0101010101010101u * (v & 0xFFu); }
#if defined(__x86_64__) && defined(__linux__)
#define HYPERCUBE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define HYPERCUBE_CLONES
#endif

// getimage's rows of n bytes (16 < n <= 32) from the 33 bytes at each src: shifted left by l
// with the last byte masked. Each word's store runs into the next row, which is written after
// it, so the image's last row must not come here.
HYPERCUBE_CLONES
void ShiftRows32(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t stride, int n, int rows,
                 unsigned l, std::uint8_t last) {
    const Bytes32 none{};
    const Bytes32 high = none + Spread(0xFFu << l);
    const Bytes32 low = none + Spread(0xFFu >> (8 - l));
    const auto at_last = reinterpret_cast<Bytes32>(
        kIndex32 == reinterpret_cast<Each32>(none + Spread(static_cast<unsigned>(n - 1))));
    const Bytes32 tail = (at_last & (none + Spread(last))) | ~at_last;
    for (int j = 0; j < rows; ++j, dst += n, src += stride) {
        Bytes32 a, b;
        std::memcpy(&a, src, 32);
        std::memcpy(&b, src + 1, 32);
        const Bytes32 v = (((a << l) & high) | ((b >> (8 - l)) & low)) & tail;
        std::memcpy(dst, &v, 32);
    }
}

// putimage's copy of rows whose screen bytes, `bytes` of them (16 < bytes <= 32), start at
// dst with 32 bytes to spare in the row: screen byte k takes the image's bits from
// 8k - shift on, bytes outside the image keep the screen's. Reads src[-1..31] of each image
// row, so the image's last row must not come here.
HYPERCUBE_CLONES
void MergeRows32(std::uint8_t* dst, std::ptrdiff_t stride, const std::uint8_t* src, int row_bytes,
                 int rows, unsigned shift, int bytes, std::uint8_t first_mask,
                 std::uint8_t last_mask) {
    const Bytes32 none{};
    const Bytes32 high = none + Spread(0xFFu << (8 - shift));
    const Bytes32 low = none + Spread(0xFFu >> shift);
    const auto first = reinterpret_cast<Each32>(none);
    const auto last = reinterpret_cast<Each32>(none + Spread(static_cast<unsigned>(bytes - 1)));
    const auto at_first = reinterpret_cast<Bytes32>(kIndex32 == first);
    const auto at_last = reinterpret_cast<Bytes32>(kIndex32 == last);
    const auto between = reinterpret_cast<Bytes32>((kIndex32 > first) & (kIndex32 < last));
    const Bytes32 keep =
        between | (at_first & (none + Spread(first_mask))) | (at_last & (none + Spread(last_mask)));
    const Bytes32 screen = ~keep;
    for (int j = 0; j < rows; ++j, dst += stride, src += row_bytes) {
        Bytes32 a, b, d;
        std::memcpy(&a, src - 1, 32);
        std::memcpy(&b, src, 32);
        std::memcpy(&d, dst, 32);
        const Bytes32 v = ((a << (8 - shift)) & high) | ((b >> shift) & low);
        d = (v & keep) | (d & screen);
        std::memcpy(dst, &d, 32);
    }
}
#endif

// putimage's copy of an image that lies across the screen's width: the bytes between the
// first and the last of each row are replaced whole, those two keep the screen's bits outside
// the image.
void CopyImage(platform::Screen& s, int x, int y, const std::uint8_t* data, int w, int h) {
    const int row_bytes = (w + 7) / 8;
    const int first = x >> 3;
    const int bytes = ((x + w - 1) >> 3) - first + 1;  // screen bytes a row touches
    const auto shift = static_cast<unsigned>(x & 7);
    const auto first_mask = static_cast<std::uint8_t>(0xFF >> shift);
    const auto last_mask = static_cast<std::uint8_t>(0xFF00 >> (((x + w - 1) & 7) + 1));
    // Screen byte k of a row holds the image's bits from 8k - shift on.
    auto image_byte = [&](const std::uint8_t* src, int k) {
        const unsigned before = k > 0 ? static_cast<unsigned>(src[k - 1]) << (8 - shift) : 0;
        const unsigned at = k < row_bytes ? static_cast<unsigned>(src[k]) >> shift : 0;
        return static_cast<std::uint8_t>(before | at);
    };
    auto merge = [](std::uint8_t& b, std::uint8_t v, std::uint8_t mask) {
        b = static_cast<std::uint8_t>((b & ~mask) | (v & mask));
    };
    const ShiftedCopy copy(8 - shift, 0xFF);
    int j_from = std::max(0, -y);
    const int j_to = std::min(h, s.height - y);
#if HYPERCUBE_WIDE_ROWS
    if (bytes > 16 && bytes <= 32 && first + 32 <= s.stride && j_from < j_to) {
        // All rows but the image's last.
        const int rows = std::min(j_to, h - 1) - j_from;
        if (rows > 0) {
            MergeRows32(s.Row(y + j_from) + first, s.stride,
                        data + static_cast<std::size_t>(j_from) * row_bytes, row_bytes, rows, shift,
                        bytes, first_mask, last_mask);
            j_from += rows;
        }
    }
#endif
    for (int j = j_from; j < j_to; ++j) {
        const std::uint8_t* src = data + static_cast<std::size_t>(j) * row_bytes;
        std::uint8_t* dst = s.Row(y + j) + first;
        if (bytes == 1) {
            merge(dst[0], image_byte(src, 0), static_cast<std::uint8_t>(first_mask & last_mask));
            continue;
        }
        merge(dst[0], image_byte(src, 0), first_mask);
        if (shift == 0)
            std::memcpy(dst + 1, src + 1, static_cast<std::size_t>(bytes - 2));
        else
            copy(dst + 1, src, bytes - 2);
        merge(dst[bytes - 1], image_byte(src, bytes - 1), last_mask);
    }
}

}  // namespace

void detectgraph(int& driver, int& mode) {
    driver = TheMachine().config.adapter_driver;
    mode = TheMachine().config.adapter_mode;
}

// The library's signature, in which initgraph may hand back the driver and mode it used.
// cppcheck-suppress constParameter
void initgraph(int& driver, int& mode, const std::string& /*driver_directory*/) {
    // Our drivers are built in, so the directory is never searched.
    auto& m = TheMachine();
    auto& g = m.graph;
    const int fitted = m.config.adapter_driver;
    int width = 0;
    int height = 0;
    std::uint16_t need = 0;
    if (driver < 0 || fitted < 0) {
        g.result = grNotDetected;
        return;
    }
    if (driver == CGA) {
        if (mode != 4) {
            g.result = grInvalidMode;
            return;
        }
        width = 640;
        height = 200;
        need = kCgaDriverBytes;
        if (fitted != CGA && fitted != EGA && fitted != VGA) {
            g.result = grNotDetected;
            return;
        }
    } else if (driver == HercMono) {
        if (mode != 0) {
            g.result = grInvalidMode;
            return;
        }
        width = 720;
        height = 348;
        need = kHerculesDriverBytes;
        if (fitted != HercMono) {
            g.result = grNotDetected;
            return;
        }
    } else {
        g.result = grFileNotFound;
        return;
    }
    std::uint8_t* block = m.pool.Take(need);
    if (block == nullptr) {
        g.result = grNoLoadMem;
        return;
    }
    const std::string refusal = m.host->OpenScreen(width, height);
    if (!refusal.empty()) {
        m.pool.GiveBack(block, need);
        g.host_message = refusal;
        g.result = grNoDisplay;
        return;
    }
    g.active = true;
    g.driver = driver;
    g.mode = mode;
    g.driver_block = block;
    g.driver_block_size = need;
    g.color = 1;
    g.fill_pattern = SolidFill;
    g.fill_color = 1;
    g.cp_x = 0;
    g.cp_y = 0;
    g.result = grOk;
    m.screen.Reset(width, height);
}

int graphresult() {
    const int r = G().result;
    G().result = grOk;
    return r;
}

std::string grapherrormsg(int code) {
    switch (code) {
        case grOk:
            return "No error";
        case grNoInitGraph:
            return "Graphics not initialized";
        case grNotDetected:
            return "Graphics hardware not detected";
        case grFileNotFound:
            return "Device driver file not found";
        case grInvalidDriver:
            return "Invalid device driver file";
        case grNoLoadMem:
            return "Not enough memory to load driver";
        case grInvalidMode:
            return "Invalid graphics mode for selected driver";
        case grNoDisplay:
            return G().host_message;
        default:
            return "Graphics error (" + std::to_string(code) + ")";
    }
}

int getmaxx() { return S().width - 1; }
int getmaxy() { return S().height - 1; }

void setcolor(int color) { G().color = color; }
int getcolor() { return G().color; }

void setfillstyle(int pattern, int color) {
    G().fill_pattern = pattern;
    G().fill_color = color;
}

void rectangle(int x1, int y1, int x2, int y2) {
    auto& m = M();
    if (!m.graph.active) return;
    auto& s = m.screen;
    const std::uint8_t ink = Ink(m.graph.color);
    Line(s, x1, y1, x2, y1, ink);
    Line(s, x2, y1, x2, y2, ink);
    Line(s, x2, y2, x1, y2, ink);
    Line(s, x1, y2, x1, y1, ink);
    ++s.version;
}

void bar3d(int x1, int y1, int x2, int y2, int depth, bool top) {
    if (!G().active) return;
    // Only the front face is drawn; no caller asks for depth.
    (void)depth;
    (void)top;
    auto& s = S();
    // Pattern 0 fills with the background; every other pattern is taken as solid.
    const std::uint8_t fill = G().fill_pattern == 0 ? 0 : Ink(G().fill_color);
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), s.width - 1);
    const int upper = std::max(std::min(y1, y2), 0);
    const int lower = std::min(std::max(y1, y2), s.height - 1);
    for (int y = upper; y <= lower; ++y)
        for (int x = left; x <= right; ++x) s.Put(x, y, fill);
    rectangle(x1, y1, x2, y2);
    Touch();
}

void moveto(int x, int y) {
    G().cp_x = x;
    G().cp_y = y;
}

void lineto(int x, int y) {
    auto& m = M();
    auto& g = m.graph;
    if (g.active) {
        Line(m.screen, g.cp_x, g.cp_y, x, y, Ink(g.color));
        ++m.screen.version;
    }
    g.cp_x = x;
    g.cp_y = y;
}

int getx() { return G().cp_x; }
int gety() { return G().cp_y; }

void outtextxy(int x, int y, const std::string& text) {
    if (!G().active) return;
    Text(x, y, text);
    Touch();
}

void outtext(const std::string& text) {
    auto& g = G();
    if (g.active) {
        Text(g.cp_x, g.cp_y, text);
        Touch();
    }
    g.cp_x += static_cast<int>(textwidth(text));
}

unsigned textwidth(const std::string& text) {
    return static_cast<unsigned>(8 * text.size()) & 0xFFFFu;
}

unsigned imagesize(int x1, int y1, int x2, int y2) {
    const long w = std::labs(static_cast<long>(x2) - x1) + 1;
    const long h = std::labs(static_cast<long>(y2) - y1) + 1;
    const long size = (w + 7) / 8 * h + kImageHeaderBytes + kImageTrailerBytes;
    return size > 0xFFFF ? 0 : static_cast<unsigned>(size);
}

void getimage(int x1, int y1, int x2, int y2, void* block) {
    const int left = std::min(x1, x2);
    const int upper = std::min(y1, y2);
    const int w = std::abs(x2 - x1) + 1;
    const int h = std::abs(y2 - y1) + 1;
    auto* out = static_cast<std::uint8_t*>(block);
    WriteU16(out, static_cast<unsigned>(w - 1));
    WriteU16(out + 2, static_cast<unsigned>(h - 1));
    const int row_bytes = (w + 7) / 8;
    std::uint8_t* data = out + kImageHeaderBytes;
    const auto& s = S();
    // A rectangle across the screen's width whose rows, and the byte after each, lie on the
    // screen's rows is copied whole bytes at a time.
    const bool across = left >= 0 && left + w <= s.width && (left >> 3) + row_bytes < s.stride;
    // Pixels past the right edge of the rectangle are kept clear.
    const auto last = static_cast<std::uint8_t>(0xFF00 >> ((w + 7) % 8 + 1));
    const ShiftedCopy copy(static_cast<unsigned>(left & 7), last);
    // Rows above and below the screen are clear.
    const int j_from = std::clamp(-upper, 0, h);
    const int j_to = std::clamp(s.height - upper, j_from, h);
    std::memset(data, 0, static_cast<std::size_t>(j_from) * row_bytes);
    std::memset(data + static_cast<std::size_t>(j_to) * row_bytes, 0,
                static_cast<std::size_t>(h - j_to) * row_bytes);
    std::uint8_t* dst = data + static_cast<std::size_t>(j_from) * row_bytes;
    if (across && j_from < j_to) {
        const std::uint8_t* src = s.Row(upper + j_from) + (left >> 3);
        int j = j_from;
#if HYPERCUBE_WIDE_ROWS
        if (row_bytes > 16 && row_bytes <= 32 && (left >> 3) + 33 <= s.stride) {
            // All visible rows but the last.
            const int rows = j_to - 1 - j_from;
            ShiftRows32(dst, src, s.stride, row_bytes, rows, static_cast<unsigned>(left & 7), last);
            j += rows;
            dst += static_cast<std::size_t>(rows) * row_bytes;
            src += static_cast<std::ptrdiff_t>(rows) * s.stride;
        }
#endif
        for (; j < j_to; ++j, dst += row_bytes, src += s.stride) copy(dst, src, row_bytes);
    } else if (!across) {
        for (int j = j_from; j < j_to; ++j, dst += row_bytes) {
            const std::uint8_t* row = s.Row(upper + j);
            for (int k = 0; k < row_bytes; ++k) dst[k] = BitsAt(row, s.width, left + 8 * k);
            dst[row_bytes - 1] &= last;
        }
    }
    std::uint8_t* tail = data + static_cast<std::size_t>(row_bytes) * h;
    tail[0] = tail[1] = 0;
}

void putimage(int x, int y, const void* block, int mode) {
    auto& m = M();
    if (!m.graph.active) return;
    const auto* in = static_cast<const std::uint8_t*>(block);
    const int w = static_cast<int>(ReadU16(in)) + 1;
    const int h = static_cast<int>(ReadU16(in + 2)) + 1;
    const int row_bytes = (w + 7) / 8;
    const std::uint8_t* data = in + kImageHeaderBytes;
    auto& s = m.screen;
    const int x_from = std::max(x, 0);
    const int x_to = std::min(x + w, s.width);  // exclusive
    if (x >= 0 && x + w <= s.width && (mode < 1 || mode > 4)) {
        CopyImage(s, x, y, data, w, h);
        ++s.version;
        m.host->Show(s, platform::ShowReason::kPlayback);
        return;
    }
    for (int j = 0; j < h; ++j) {
        const int yy = y + j;
        if (yy < 0 || yy >= s.height || x_from >= x_to) continue;
        const std::uint8_t* src = data + static_cast<std::size_t>(j) * row_bytes;
        std::uint8_t* row = s.Row(yy);
        int xx = x_from;
        while (xx < x_to) {
            const int byte = xx >> 3;
            const int first = xx & 7;
            const int count = std::min(8 - first, x_to - xx);
            // The image's pixels for screen bits first..first+count-1 of this byte.
            const auto img = static_cast<std::uint8_t>(BitsAt(src, w, xx - x - first));
            const auto mask =
                static_cast<std::uint8_t>((0xFF >> first) & (0xFF00 >> (first + count)));
            std::uint8_t& b = row[byte];
            std::uint8_t v = b;
            switch (mode) {
                case 1:
                    v = b ^ img;
                    break;
                case 2:
                    v = b | img;
                    break;
                case 3:
                    v = b & img;
                    break;
                case 4:
                    v = static_cast<std::uint8_t>(~img);
                    break;
                default:
                    v = img;
                    break;
            }
            b = static_cast<std::uint8_t>((b & ~mask) | (v & mask));
            xx += count;
        }
    }
    ++s.version;
    m.host->Show(s, platform::ShowReason::kPlayback);
}

void restorecrtmode() {
    auto& m = TheMachine();
    if (!m.graph.active) return;
    m.graph.active = false;
    // The screen's last picture is kept: a host may still want to save it.
    m.host->CloseScreen();
}
