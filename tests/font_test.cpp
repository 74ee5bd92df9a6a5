/*
 * Checks the 8-row bitmap font behind GlyphRow over character codes 0 to 255. Rules about a glyph
 * as a whole go through WholeGlyph, which packs its rows into one number; rules about one row or
 * column ask GlyphRow directly. The tests share no state, so they can run in any order.
 */
#include "platform/pc/font.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string_view>

namespace {

using platform::GlyphRow;

constexpr int kRows = 8;

// Row 0 ends in the top byte and row 7 in the lowest. Eight shifts of 8 just fill the 64 bits; a
// ninth row would push row 0 out.
std::uint64_t WholeGlyph(int c) {
    std::uint64_t bits = 0;
    for (int r = 0; r < kRows; ++r) {
        bits = (bits << 8) | GlyphRow(static_cast<unsigned char>(c), r);
    }
    return bits;
}

TEST(FontTest, SpaceIsEmpty) { EXPECT_EQ(WholeGlyph(' '), 0u); }

TEST(FontTest, EveryVisibleCharacterHasPixels) {
    for (int c = 33; c <= 126; ++c) {
        EXPECT_NE(WholeGlyph(c), 0u) << "char " << c;
    }
}

// The rightmost column is the gap between neighbouring characters.
TEST(FontTest, NoGlyphUsesRightmostColumn) {
    for (int c = 32; c <= 126; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // Bit 0 is the rightmost column: a row of 0x7E passes, 0x7F fails.
            EXPECT_EQ(GlyphRow(static_cast<unsigned char>(c), r) & 0x01u, 0u)
                << "char " << c << " row " << r;
        }
    }
}

TEST(FontTest, CapitalsAndDigitsKeepBottomRowEmpty) {
    for (int c = 'A'; c <= 'Z'; ++c) {
        EXPECT_EQ(GlyphRow(static_cast<unsigned char>(c), 7), 0u) << "char " << char(c);
    }
    for (int c = '0'; c <= '9'; ++c) {
        EXPECT_EQ(GlyphRow(static_cast<unsigned char>(c), 7), 0u) << "char " << char(c);
    }
}

// Only real descenders may dip below the baseline, or lower-case text looks ragged.
TEST(FontTest, OnlyDescendersUseBottomRowAmongLowerCase) {
    constexpr std::string_view kDescenders = "gjpqy";
    for (int c = 'a'; c <= 'z'; ++c) {
        const bool descends = kDescenders.find(static_cast<char>(c)) != std::string_view::npos;
        // Fails both ways: a 'g' with an empty bottom row, or an 'a' with a pixel there.
        EXPECT_EQ(GlyphRow(static_cast<unsigned char>(c), 7) != 0, descends) << "char " << char(c);
    }
}

TEST(FontTest, AllGlyphsAreDistinct) {
    std::map<std::uint64_t, int> seen;
    for (int c = 32; c <= 126; ++c) {
        // On a duplicate, emplace keeps the earlier entry, so it->second names the character that
        // had this shape first.
        const auto [it, inserted] = seen.emplace(WholeGlyph(c), c);
        EXPECT_TRUE(inserted) << "char " << char(c) << " looks the same as " << char(it->second);
    }
}

TEST(FontTest, CharactersOutsidePrintableRangeAreBlank) {
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(WholeGlyph(c), 0u) << "char " << c;
    }
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 127; c <= 255; ++c) {
        EXPECT_EQ(WholeGlyph(c), 0u) << "char " << c;
    }
}

TEST(FontTest, RowsOutsideGlyphAreBlank) {
    for (int c = 32; c <= 126; ++c) {
        const auto ch = static_cast<unsigned char>(c);
        EXPECT_EQ(GlyphRow(ch, -1), 0u) << "char " << c;
        EXPECT_EQ(GlyphRow(ch, 8), 0u) << "char " << c;
        // A row narrowed to 8 bits before its range check would turn INT_MIN into row 0.
        EXPECT_EQ(GlyphRow(ch, INT_MIN), 0u) << "char " << c;
        EXPECT_EQ(GlyphRow(ch, INT_MAX), 0u) << "char " << c;
    }
}

}  // namespace
