// The page's query string: the command line's choices under their bare names, checked by the
// same rules, refused with the same messages, and whole, clean messages for any bytes.
#include "platform/start/query.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "clean_text.hpp"
#include "platform/keys/keyscript.hpp"
#include "platform/start/machine_choice.hpp"

namespace {

using platform::KeyPress;
using platform::PageChoices;
using platform::ParsePageQuery;

PageChoices Choices(const std::string& query) {
    auto parsed = ParsePageQuery(query);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << query << ": " << *error;
        return {};
    }
    return std::get<PageChoices>(std::move(parsed));
}

std::string Refusal(const std::string& query) {
    auto parsed = ParsePageQuery(query);
    if (const auto* error = std::get_if<std::string>(&parsed)) return *error;
    ADD_FAILURE() << query << " was accepted";
    return {};
}

std::vector<KeyPress> Script(const std::string& script) {
    return std::get<std::vector<KeyPress>>(platform::ParseKeyScript(script));
}

std::string PoolMessage(const std::string& text) {
    return "memory: " + std::get<std::string>(platform::PoolSizeFromText(text));
}

TEST(PageQuery, AcceptsTheCommandLinesChoicesUnderTheirNames) {
    const platform::MachineConfig standard;
    struct Case {
        const char* query;
        int driver;
        std::int32_t pool;
        const char* palette;
        const char* keys;  // the key script the keys must equal
    };
    const Case cases[] = {
        {"", standard.adapter_driver, standard.pool_bytes, "white", ""},
        {"?", standard.adapter_driver, standard.pool_bytes, "white", ""},
        {"?adapter=hercules&memory=300000&palette=amber", 7, 300000, "amber", ""},
        {"adapter=ega", 3, standard.pool_bytes, "white", ""},
        {"?adapter=cga&&palette=green&", 1, standard.pool_bytes, "green", ""},
        {"?adapter=%68ercules", 7, standard.pool_bytes, "white", ""},
        {"?adapter=42", 42, standard.pool_bytes, "white", ""},
        {"?keys=12w3X1111XC", standard.adapter_driver, standard.pool_bytes, "white", "12w3X1111XC"},
        {"?keys=x1%3CEsc%3E", standard.adapter_driver, standard.pool_bytes, "white", "x1<Esc>"},
        {"?keys=a+b%2B", standard.adapter_driver, standard.pool_bytes, "white", "a b+"},
        {"?keys=%zz%4", standard.adapter_driver, standard.pool_bytes, "white", "%zz%4"},
        {"?memory=1&keys=", standard.adapter_driver, 1, "white", ""},
    };
    for (const auto& c : cases) {
        const PageChoices got = Choices(c.query);
        EXPECT_EQ(got.machine.adapter_driver, c.driver) << c.query;
        EXPECT_EQ(got.machine.pool_bytes, c.pool) << c.query;
        EXPECT_EQ(got.palette, c.palette) << c.query;
        EXPECT_EQ(got.keys, Script(c.keys)) << c.query;
    }
    // A NUL byte is a key like any other (the character 0, then 0).
    EXPECT_EQ(Choices("?keys=%00").keys, (std::vector<KeyPress>{{0, 0}}));
}

TEST(PageQuery, RefusesWithTheCommandLinesMessages) {
    struct Case {
        const char* query;
        std::string message;
    };
    const Case cases[] = {
        {"?memory=0", PoolMessage("0")},
        {"?memory=lots", PoolMessage("lots")},
        {"?memory=655361", PoolMessage("655361")},
        {"?memory=99999999999999999999999", PoolMessage("99999999999999999999999")},
        {"?memory=", PoolMessage("")},
        {"?memory=%zz", PoolMessage("%zz")},
        {"?adapter=mda",
         "adapter: unknown adapter \"mda\" (vga, ega, cga, hercules, none or a driver number)"},
        {"?palette=blue", "palette: \"blue\" is not one of white, green or amber"},
        {"?keys=%3CFoo%3E",
         "keys: " + std::get<platform::KeyScriptError>(platform::ParseKeyScript("<Foo>")).message},
        {"?keys=12%3C",
         "keys: " + std::get<platform::KeyScriptError>(platform::ParseKeyScript("12<")).message},
        // Names the page does not know, and a name given twice, as the command line refuses
        // an unknown or repeated option.
        {"?scale=3&foo=1",
         "unknown choice \"scale\" (the page takes adapter, memory, palette and keys)"},
        {"?Adapter=ega",
         "unknown choice \"Adapter\" (the page takes adapter, memory, palette and keys)"},
        {"?memory=1&memory=655360", "memory: given more than once"},
        {"?keys=1&adapter=ega&keys=2", "keys: given more than once"},
        // The first fault in the query's order is the one reported.
        {"?memory=0&foo=1",
         "unknown choice \"foo\" (the page takes adapter, memory, palette and keys)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.query), c.message) << c.query;
}

// A link always starts: what the page does not know is passed over, a bad value keeps its
// choice's default and says why with the message a check gives, a repeated name its first.
TEST(PageQuery, ALinkAlwaysStartsWithWhatItCouldTake) {
    const platform::MachineConfig standard;
    struct Case {
        const char* query;
        int driver;
        std::int32_t pool;
        const char* palette;
        const char* keys;
        std::vector<std::string> not_taken;
    };
    const Case cases[] = {
        {"?fbclid=IwAR0x&utm_source=chat&gclid=1&ref=a",
         standard.adapter_driver,
         standard.pool_bytes,
         "white",
         "",
         {}},
        {"?adapter=hercules&memory=300000&palette=amber&keys=12&fbclid=IwAR0x",
         7,
         300000,
         "amber",
         "12",
         {}},
        {"?memory=lots&palette=green",
         standard.adapter_driver,
         standard.pool_bytes,
         "green",
         "",
         {PoolMessage("lots")}},
        {"?adapter=mda&palette=blue&keys=1",
         standard.adapter_driver,
         standard.pool_bytes,
         "white",
         "1",
         {"adapter: unknown adapter \"mda\" (vga, ega, cga, hercules, none or a driver number)",
          "palette: \"blue\" is not one of white, green or amber"}},
        {"?keys=12%3C&memory=1",
         standard.adapter_driver,
         1,
         "white",
         "",
         {"keys: " + std::get<platform::KeyScriptError>(platform::ParseKeyScript("12<")).message}},
        {"?memory=1&memory=655360",
         standard.adapter_driver,
         1,
         "white",
         "",
         {"memory: given more than once, the first taken"}},
    };
    for (const auto& c : cases) {
        const PageChoices got = platform::ReadPageQuery(c.query);
        EXPECT_EQ(got.machine.adapter_driver, c.driver) << c.query;
        EXPECT_EQ(got.machine.pool_bytes, c.pool) << c.query;
        EXPECT_EQ(got.palette, c.palette) << c.query;
        EXPECT_EQ(got.keys, Script(c.keys)) << c.query;
        EXPECT_EQ(got.not_taken, c.not_taken) << c.query;
        // A link made from it gives only what was taken.
        const std::string link = platform::PageQueryWithKeys(got, got.keys);
        EXPECT_EQ(link.find("fbclid"), std::string::npos) << link;
        EXPECT_TRUE(platform::ReadPageQuery(link).not_taken.empty()) << link;
        EXPECT_TRUE(std::holds_alternative<PageChoices>(ParsePageQuery(link))) << link;
    }
}

TEST(PageQuery, MessagesAreWholeAndCleanForAnyValue) {
    std::string e_acute;
    for (int i = 0; i < 200; ++i) e_acute += "%C3%A9";
    std::string long_name(100000, 'n');
    struct Case {
        std::string query;
        std::string shown;  // what the message shows of the value
    };
    const Case cases[] = {
        {"?memory=" + e_acute,
         [] {
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
             return s + "...";
         }()},
        {"?memory=%00abc", "%00abc"},
        {"?memory=%FF%C3%28%ED%A0%80", "%FF%C3(%ED%A0%80"},
        {"?adapter=%1B%5B2J", "%1B[2J"},
        {"?palette=%0Ared", "%0Ared"},
        {"?" + long_name + "=1", std::string(80, 'n') + "..."},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.query);
        EXPECT_TRUE(IsCleanText(message)) << c.query.substr(0, 80);
        EXPECT_NE(message.find("\"" + c.shown + "\""), std::string::npos)
            << c.query.substr(0, 80) << " gave " << message;
        EXPECT_LT(message.size(), 300U);
    }
    // Key-script errors are cleaned too.
    EXPECT_TRUE(IsCleanText(Refusal("?keys=%3C%01%FF%3E")));
}

// What the program reads of keys: each character, and 0 then the code of an extended key.
std::vector<int> Characters(const std::vector<KeyPress>& keys, bool merge_zeros) {
    std::vector<int> out;
    for (const KeyPress& k : keys) {
        for (const int c : {static_cast<int>(k.character), static_cast<int>(k.scan)}) {
            if (!(merge_zeros && c == 0 && !out.empty() && out.back() == 0)) out.push_back(c);
            if (k.character != 0) break;
        }
    }
    return out;
}

TEST(PageQuery, AKeyScriptOfKeysTypesThemAgain) {
    // Every key a PC keyboard can give: each character with a scan code, and 0 with each code.
    std::vector<KeyPress> every;
    for (int c = 1; c < 256; ++c) every.push_back({static_cast<std::uint8_t>(c), 30});
    for (int s = 0; s < 256; ++s) every.push_back({0, static_cast<std::uint8_t>(s)});
    const std::vector<KeyPress> again = Script(platform::KeyScriptOf(every));
    // A 0 more before an extended key without a name changes nothing the program does: it
    // reads the character 0 as a key that does nothing, or as the one that closes the about box.
    EXPECT_EQ(Characters(again, true), Characters(every, true));

    // Named extended keys and characters come back exactly.
    const std::vector<KeyPress> named = Script("1q<Esc><Enter><Tab><BS><F1><F12><PgDn><Ins><lt>x");
    EXPECT_EQ(Script(platform::KeyScriptOf(named)), named);
    EXPECT_EQ(platform::KeyScriptOf(Script("1<lt>2<F9><Esc>")), "1<lt>2<F9><Esc>");
}

// A held key is written once with its count, where that is shorter; everything comes back.
TEST(PageQuery, AKeyScriptOfHeldKeysGivesTheirCount) {
    struct Case {
        std::string keys;    // a key script of the keys
        std::string script;  // what KeyScriptOf writes for them
    };
    const Case cases[] = {
        {"1111", "1111"},
        {"111111", "<1*6>"},
        {std::string(1000, '1'), "<1*1000>"},
        {"<Up><Up>", "<Up*2>"},
        {"<Esc><Esc><Esc>", "<Esc*3>"},
        {"<lt><lt><lt>", "<lt*3>"},
        {"******", "<**6>"},
        {">>>>>>>>", ">>>>>>>>"},
        {"1111111qqqqqqqq1", "<1*7><q*8>1"},
        {"<F9>" + std::string(20, 'w') + "<F9><F9>", "<F9><w*20><F9*2>"},
    };
    for (const Case& c : cases) {
        const std::vector<KeyPress> keys = Script(c.keys);
        EXPECT_EQ(platform::KeyScriptOf(keys), c.script) << c.keys;
        EXPECT_EQ(Script(platform::KeyScriptOf(keys)), keys) << c.keys;
    }
    // Runs of every length of every kind of key, back exactly.
    std::vector<KeyPress> runs;
    const std::vector<KeyPress> kinds = Script("1<Right><lt>*><Esc> ");
    for (std::size_t length = 1; length < 40; ++length)
        for (const KeyPress& k : kinds) runs.insert(runs.end(), length, k);
    EXPECT_EQ(Script(platform::KeyScriptOf(runs)), runs);
}

// A thousand presses of one key fit a short link that types them again.
TEST(PageQuery, AThousandPressesMakeAShortLink) {
    for (const char* held : {"1", "<Right>", "w"}) {
        const std::vector<KeyPress> one = Script(held);
        std::vector<KeyPress> keys = Script("x");
        keys.insert(keys.end(), 1000, one.front());
        const std::string query = platform::PageQueryWithKeys(Choices(""), keys);
        EXPECT_LT(query.size(), 100u) << query;
        EXPECT_EQ(Choices(query).keys, keys) << query;
    }
}

TEST(PageQuery, ALinkGivesTheSameChoicesAndKeys) {
    const PageChoices choices = Choices("?memory=20000&adapter=hercules&palette=green&keys=12");
    const std::vector<KeyPress> keys = Script("x12 %&=+#?<lt><Esc><F5>");
    const std::string query = platform::PageQueryWithKeys(choices, keys);
    EXPECT_EQ(query.find_first_of(" <>#\"+"), std::string::npos) << query;
    const PageChoices back = Choices(query);
    EXPECT_EQ(back.machine.adapter_driver, choices.machine.adapter_driver);
    EXPECT_EQ(back.machine.pool_bytes, 20000);
    EXPECT_EQ(back.palette, "green");
    EXPECT_EQ(back.keys, keys);
    // No keys typed: the choices alone. None given: the defaults, written out, so that the
    // page that opens the link does not pick its own.
    EXPECT_EQ(Choices(platform::PageQueryWithKeys(choices, {})).keys, std::vector<KeyPress>{});
    const PageChoices standard = Choices(platform::PageQueryWithKeys(Choices(""), Script("1")));
    EXPECT_EQ(standard.keys, Script("1"));
    const PageChoices none;
    EXPECT_EQ(standard.machine.adapter_driver, none.machine.adapter_driver);
    EXPECT_EQ(standard.machine.pool_bytes, none.machine.pool_bytes);
    EXPECT_EQ(standard.palette, none.palette);
    for (const char* name : {"adapter", "memory", "palette"}) {
        EXPECT_TRUE(std::any_of(standard.given.begin(), standard.given.end(), [&](const auto& g) {
            return g.first == name;
        })) << name;
    }
}

}  // namespace
