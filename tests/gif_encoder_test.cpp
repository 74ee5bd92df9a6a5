// The GIF encoder against two decoders it does not share code with: giflib's, and a strict one
// here that refuses what giflib forgives (a code wider or narrower than the table calls for, an
// end code missing or followed by data, padding bits that are not zero, a pixel too many).
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gif_memory.hpp"
#include "platform/files/byte_sink.hpp"
#include "platform/files/gif.hpp"

namespace {

struct Decoded {
    std::string error;  // empty when the data is sound
    std::vector<std::uint8_t> pixels;
    int clears = 0;
    int end_bits = 0;                     // the width the end code was read at
    bool end_widened = false;             // the code before the end code widened the codes
    std::vector<std::size_t> widened_at;  // pixels decoded when a code widened the codes
};

// LZW image data (minimum code size, sub-blocks, terminator) decoded by the book.
Decoded StrictLzw(const std::uint8_t* data, std::size_t size, std::size_t* used) {
    Decoded out;
    auto fail = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    if (size < 1 || data[0] != 2) return fail("minimum code size is not 2");
    std::vector<std::uint8_t> stream;
    std::size_t at = 1;
    for (;;) {
        if (at >= size) return fail("sub-blocks run past the data");
        const std::size_t n = data[at++];
        if (n == 0) break;
        if (at + n > size) return fail("a sub-block runs past the data");
        stream.insert(stream.end(), data + at, data + at + n);
        at += n;
    }
    *used = at;

    struct Entry {
        int prefix;
        std::uint8_t last, first;
    };
    std::vector<Entry> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 6; ++i)
            table.push_back({-1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
    };
    reset();
    std::size_t bit = 0;
    int bits = 3;
    int previous = -1;
    bool widened = false;
    bool first_code = true;
    std::vector<std::uint8_t> string;
    for (;;) {
        if (bit + static_cast<std::size_t>(bits) > stream.size() * 8)
            return fail("the codes end without an end code");
        int code = 0;
        for (int i = 0; i < bits; ++i, ++bit) code |= ((stream[bit / 8] >> (bit % 8)) & 1) << i;
        if (first_code && code != 4) return fail("the data does not start with a clear code");
        first_code = false;
        if (code == 4) {
            ++out.clears;
            reset();
            bits = 3;
            previous = -1;
            widened = false;
            continue;
        }
        if (code == 5) {
            out.end_bits = bits;
            out.end_widened = widened;
            break;
        }
        widened = false;
        const int next = static_cast<int>(table.size());
        if (previous < 0) {
            if (code > 1) return fail("a first code after a clear that is no colour");
        } else if (code > next || (code == next && next == 4096)) {
            return fail("code " + std::to_string(code) + " is not in the table (" +
                        std::to_string(next) + " entries)");
        }
        if (previous >= 0 && next < 4096) {
            const std::uint8_t first = code < next
                                           ? table[static_cast<std::size_t>(code)].first
                                           : table[static_cast<std::size_t>(previous)].first;
            table.push_back({previous, first, table[static_cast<std::size_t>(previous)].first});
            if (static_cast<int>(table.size()) == (1 << bits) && bits < 12) {
                ++bits;
                widened = true;
            }
        }
        string.clear();
        for (int c = code; c >= 0; c = table[static_cast<std::size_t>(c)].prefix)
            string.push_back(table[static_cast<std::size_t>(c)].last);
        if (string.back() > 1) return fail("a string of no colour");
        out.pixels.insert(out.pixels.end(), string.rbegin(), string.rend());
        if (widened) out.widened_at.push_back(out.pixels.size());
        previous = code;
    }
    if ((bit + 7) / 8 != stream.size()) return fail("data after the end code");
    for (std::size_t b = bit; b < stream.size() * 8; ++b)
        if (((stream[b / 8] >> (b % 8)) & 1) != 0) return fail("padding bits that are not zero");
    return out;
}

// One frame's file, as GifWriter makes it, walked block by block.
Decoded StrictGif(const std::vector<std::uint8_t>& file, int w, int h) {
    Decoded none;
    auto fail = [&](std::string why) {
        none.error = std::move(why);
        return none;
    };
    if (file.size() < 13 + 6 || std::memcmp(file.data(), "GIF89a", 6) != 0)
        return fail("no GIF89a header");
    if ((file[6] | file[7] << 8) != w || (file[8] | file[9] << 8) != h)
        return fail("the screen is not the picture's size");
    if (file[10] != 0x80) return fail("not a global table of two colours");
    std::size_t at = 13 + 6;
    std::optional<Decoded> image;
    while (at < file.size()) {
        const std::uint8_t kind = file[at++];
        if (kind == 0x3B) {
            if (at != file.size()) return fail("bytes after the trailer");
            if (!image) return fail("no image");
            return *image;
        }
        if (kind == 0x21) {
            ++at;  // the label
            while (at < file.size() && file[at] != 0) at += file[at] + 1u;
            ++at;
            continue;
        }
        if (kind != 0x2C || at + 9 > file.size()) return fail("an unknown block");
        if ((file[at + 4] | file[at + 5] << 8) != w || (file[at + 6] | file[at + 7] << 8) != h)
            return fail("the frame is not the picture's size");
        if (file[at + 8] != 0) return fail("a local colour table or interlace");
        at += 9;
        std::size_t used = 0;
        image = StrictLzw(file.data() + at, file.size() - at, &used);
        if (!image->error.empty()) return *image;
        at += used;
    }
    return fail("no trailer");
}

// giflib's pixels of the only frame, or why it refused the file.
std::string GiflibPixels(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels) {
    testing_support::GifMemory in{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, testing_support::ReadGifMemory, &error);
    if (gif == nullptr) return "giflib cannot open it";
    std::string why;
    if (DGifSlurp(gif) != GIF_OK) {
        why = std::string("giflib: ") + GifErrorString(gif->Error);
    } else if (gif->ImageCount != 1) {
        why = "giflib reads " + std::to_string(gif->ImageCount) + " frames";
    } else {
        const SavedImage& image = gif->SavedImages[0];
        pixels.assign(image.RasterBits,
                      image.RasterBits + static_cast<std::size_t>(image.ImageDesc.Width) *
                                             static_cast<std::size_t>(image.ImageDesc.Height));
    }
    DGifCloseFile(gif, &error);
    return why;
}

std::vector<std::uint8_t> OneFrame(const std::vector<std::uint8_t>& pixels, int w, int h) {
    // Packed a bit a pixel, as the writer takes them, and the eight bytes it may read beyond.
    std::vector<std::uint8_t> packed(pixels.size() / 8 + 9, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != 0) packed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    platform::MemorySink sink;
    platform::GifWriter writer(sink);
    EXPECT_TRUE(writer.Begin(w, h, {255, 255, 255}, {0, 0, 0}));
    EXPECT_TRUE(writer.Frame(0, 0, w, h, packed.data(), 10));
    EXPECT_TRUE(writer.End());
    EXPECT_EQ(sink.Close(), "");
    return sink.Take();
}

struct Tally {
    int pictures = 0;
    int failures = 0;
    int clears = 0;
    std::vector<int> widened_ends = std::vector<int>(13, 0);  // by the end code's width
};

// Encodes one picture and holds both decoders to it; a few failures are described in full.
void Check(const std::vector<std::uint8_t>& pixels, int w, int h, const std::string& what,
           Tally& tally) {
    ++tally.pictures;
    const auto file = OneFrame(pixels, w, h);
    const Decoded strict = StrictGif(file, w, h);
    std::vector<std::uint8_t> giflib;
    const std::string giflib_error = GiflibPixels(file, giflib);
    const bool ok =
        strict.error.empty() && strict.pixels == pixels && giflib_error.empty() && giflib == pixels;
    if (!ok && ++tally.failures <= 5) {
        ADD_FAILURE() << what << " (" << w << " x " << h << "): strict decoder: "
                      << (strict.error.empty()
                              ? (strict.pixels == pixels ? "same pixels" : "other pixels")
                              : strict.error)
                      << "; giflib: "
                      << (giflib_error.empty() ? (giflib == pixels ? "same pixels" : "other pixels")
                                               : giflib_error);
    }
    if (!strict.error.empty()) return;
    tally.clears += strict.clears;
    if (strict.end_widened) ++tally.widened_ends[static_cast<std::size_t>(strict.end_bits)];
}

// A seeded table of random pictures: sizes from a pixel to 640 x 200, and densities from
// almost empty to almost full, in scattered dots and in runs.
TEST(GifEncoder, RandomPicturesDecodeToThemselves) {
    std::mt19937 random(20261224);
    Tally tally;
    for (int n = 0; n < 3000; ++n) {
        const int w = n % 10 == 0 ? 640 : 1 + static_cast<int>(random() % 320);
        const int h = n % 10 == 0 ? 200 : 1 + static_cast<int>(random() % 120);
        const double density = std::array{0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999}[random() % 7];
        const bool runs = random() % 2 == 0;
        std::bernoulli_distribution lit(density);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::uint8_t value = 0;
        for (auto& p : pixels) {
            if (!runs || random() % 16 == 0) value = lit(random) ? 1 : 0;
            p = value;
        }
        Check(pixels, w, h, "random picture " + std::to_string(n), tally);
    }
    EXPECT_EQ(tally.failures, 0) << "of " << tally.pictures;
    EXPECT_GT(tally.clears, 100) << "pictures large enough to fill the code table";
}

// Every way the codes can end at a change of width: one random row of pixels cut where the
// whole row's codes widen (and around it). The end code after a widening must come at the new
// width: a writer one bit short fails here.
TEST(GifEncoder, EndsAtEveryCodeWidthEdge) {
    std::mt19937 random(4096);
    std::vector<std::uint8_t> row(60000);
    for (auto& p : row) p = static_cast<std::uint8_t>(random() & 1);
    // LZW splits a prefix of its input as it splits the whole, so a row cut where one of the
    // whole row's codes ends is coded the same up to that code, which comes last.
    std::size_t used = 0;
    std::vector<std::uint8_t> data;
    platform::AppendGifImageData(row.data(), row.size(), data);
    const Decoded whole = StrictLzw(data.data(), data.size(), &used);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.pixels, row);
    ASSERT_GE(whole.clears, 2) << "the row fills the code table";
    std::vector<std::size_t> lengths;
    for (std::size_t at : whole.widened_at)
        for (std::size_t k = at - std::min<std::size_t>(at - 1, 3); k <= at + 3; ++k)
            lengths.push_back(k);
    Tally tally;
    for (std::size_t n : lengths) {
        std::vector<std::uint8_t> pixels(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));
        Check(pixels, static_cast<int>(n), 1, "a row of " + std::to_string(n), tally);
    }
    EXPECT_EQ(tally.failures, 0) << "of " << tally.pictures;
    for (int bits = 4; bits <= 12; ++bits)
        EXPECT_GT(tally.widened_ends[static_cast<std::size_t>(bits)], 0)
            << "no picture ended right after the codes widened to " << bits << " bits";
    EXPECT_GT(tally.clears, 0);
}

// LZW as the book has it, a pixel at a time: the codes every faster walk must give.
std::vector<std::uint8_t> TextbookLzw(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> codes;
    std::uint32_t pending = 0;
    int pending_bits = 0;
    const auto put = [&](int code, int bits) {
        pending |= static_cast<std::uint32_t>(code) << pending_bits;
        for (pending_bits += bits; pending_bits >= 8; pending_bits -= 8, pending >>= 8)
            codes.push_back(static_cast<std::uint8_t>(pending));
    };
    std::vector<std::array<int, 2>> table(6, {-1, -1});
    int bits = 3;
    put(4, bits);
    if (!pixels.empty()) {
        int prefix = pixels[0];
        for (std::size_t i = 1; i < pixels.size(); ++i) {
            const int pixel = pixels[i];
            if (table[static_cast<std::size_t>(prefix)][static_cast<std::size_t>(pixel)] >= 0) {
                prefix = table[static_cast<std::size_t>(prefix)][static_cast<std::size_t>(pixel)];
                continue;
            }
            put(prefix, bits);
            table[static_cast<std::size_t>(prefix)][static_cast<std::size_t>(pixel)] =
                static_cast<int>(table.size());
            table.push_back({-1, -1});
            if (static_cast<int>(table.size()) > (1 << bits) && bits < 12) ++bits;
            if (table.size() == 4096) {
                put(4, bits);
                table.assign(6, {-1, -1});
                bits = 3;
            }
            prefix = pixel;
        }
        put(prefix, bits);
        if (static_cast<int>(table.size()) == (1 << bits) && bits < 12) ++bits;
    }
    put(5, bits);
    if (pending_bits > 0) codes.push_back(static_cast<std::uint8_t>(pending));
    std::vector<std::uint8_t> out{2};
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<std::ptrdiff_t>(at),
                   codes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// The encoder walks runs it knows a byte at a time and keeps its tables from image to image:
// neither may change a code. One encoder over thousands of pictures in a row (tables filled
// and cleared, more pictures than its cache has generations), each held to the book's codes.
TEST(GifEncoder, SameBytesAsTheTextbookWalk) {
    std::mt19937 random(20270103);
    platform::GifLzw lzw;
    int differing = 0;
    for (int n = 0; n < 4500; ++n) {
        const std::size_t count = n % 500 == 0 ? 200000 : random() % (n % 3 == 0 ? 40 : 20000);
        const double density = std::array{0.0, 0.02, 0.1, 0.5, 0.97, 1.0}[random() % 6];
        std::bernoulli_distribution lit(density);
        std::vector<std::uint8_t> pixels(count);
        std::uint8_t value = 0;
        for (auto& p : pixels) {
            if (random() % 8 == 0) value = lit(random) ? 1 : 0;
            p = value;
        }
        std::vector<std::uint8_t> packed(count / 8 + 9, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (pixels[i] != 0) packed[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        std::vector<std::uint8_t> ours;
        lzw.Append(packed.data(), count, ours);
        if (ours != TextbookLzw(pixels) && ++differing <= 3)
            ADD_FAILURE() << "picture " << n << " of " << count << " pixels at density " << density;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
