/*
 * Checks the PC font purely through GlyphRow, which gives one row of a character's pixels at a
 * time. Helpers gather the rows into one number or ask whether a row is lit, and a table pairs
 * each rule with the characters it covers. One test walks that table over all 256 codes; the
 * others look at the space and at glyphs that coincide.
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

// Row 0 ends in the top byte and row 7 in the lowest, so 0 means a blank glyph and equal numbers
// mean equal pictures.
std::uint64_t WholeGlyph(int c) {
    std::uint64_t bits = 0;
    for (int r = 0; r < kRows; ++r) {
        bits = (bits << 8) | GlyphRow(static_cast<unsigned char>(c), r);
    }
    return bits;
}

TEST(FontTest, SpaceIsEmpty) { EXPECT_EQ(WholeGlyph(' '), 0u); }

bool Printable(int c) { return c >= 32 && c <= 126; }
bool Row(int c, int r) { return GlyphRow(static_cast<unsigned char>(c), r) != 0; }

// The font's rules, each over the characters it is about: every character of the PC's 256
// is held to every rule that applies to it.
struct Rule {
    const char* what;
    bool (*applies)(int c);
    bool (*holds)(int c);
};
constexpr Rule kRules[] = {
    {"a visible character has pixels", [](int c) { return c > 32 && c <= 126; },
     [](int c) { return WholeGlyph(c) != 0; }},
    // The rightmost column is the gap between neighbouring characters.
    {"the rightmost column stays empty", Printable,
     [](int c) {
         for (int r = 0; r < kRows; ++r)
             if ((GlyphRow(static_cast<unsigned char>(c), r) & 0x01u) != 0) return false;
         return true;
     }},
    {"capitals and digits keep the bottom row empty",
     [](int c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); },
     [](int c) { return !Row(c, 7); }},
    // Only real descenders may dip below the baseline, or lower-case text looks ragged.
    {"among lower case only descenders use the bottom row",
     [](int c) { return c >= 'a' && c <= 'z'; },
     [](int c) {
         // The equality works both ways: 'g' must light row 7, and 'a' must leave it blank.
         return Row(c, 7) ==
                (std::string_view("gjpqy").find(static_cast<char>(c)) != std::string_view::npos);
     }},
    {"a character outside the printable range is blank", [](int c) { return !Printable(c); },
     [](int c) { return WholeGlyph(c) == 0; }},
    {"rows outside the glyph are blank", Printable,
     [](int c) { return !Row(c, -1) && !Row(c, 8) && !Row(c, INT_MIN) && !Row(c, INT_MAX); }},
};

TEST(FontTest, EveryCharacterKeepsEveryRuleThatApplies) {
    for (const Rule& rule : kRules) {
        for (int c = 0; c < 256; ++c) {
            if (rule.applies(c)) {
                EXPECT_TRUE(rule.holds(c)) << rule.what << ": char " << c;
            }
        }
    }
}

TEST(FontTest, AllGlyphsAreDistinct) {
    std::map<std::uint64_t, int> seen;
    for (int c = 32; c <= 126; ++c) {
        // On a repeat, emplace keeps the earlier entry, so it->second is the first character with
        // that picture.
        const auto [it, inserted] = seen.emplace(WholeGlyph(c), c);
        EXPECT_TRUE(inserted) << "char " << char(c) << " looks the same as " << char(it->second);
    }
}

}  // namespace
