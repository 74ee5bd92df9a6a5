// The start-up of the web page: the choices from its query string, the boot, the run, and
// a fresh run whenever the user asks for one.
#include <emscripten.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/page/web_host.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/phosphor.hpp"
#include "platform/start/entry.hpp"
#include "platform/start/page_facts.hpp"
#include "platform/start/query.hpp"

namespace {

// The choices of the run on the page, for its links.
platform::PageChoices current;
std::string link_query;
std::string facts;

// One run with the query string's choices; the exit code. A link always starts: what it gave
// that could not be taken is said on the status line, and that choice keeps its default.
int RunOnce(void (*program)(), const std::string& search) {
    current = platform::ReadPageQuery(search);
    platform::WebHost host(static_cast<std::size_t>(platform::PhosphorByName(current.palette) -
                                                    platform::kPhosphors.data()));
    if (!current.not_taken.empty()) {
        std::string said = "Not taken from the link, so the default is used: ";
        for (std::size_t i = 0; i < current.not_taken.size(); ++i)
            said += (i ? "; " : "") + current.not_taken[i];
        platform::page::SayNotTaken(said + ".");
    }
    platform::Boot(current.machine, host);
    host.TypeFirst(current.keys);
    const int code = platform::Run(program);
    host.Finish(code, platform::TheMachine().screen);
    return code;
}

}  // namespace

// The query string of a link to what the page shows: the choices of `search`, the page's
// query string as it stands (a colour is changed in place, without a new run), as a start
// takes them (what it does not know is left out), and `count` keys (character | scan << 8), every
// key typed since the start. Valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_link_query(const char* search, const int* keys,
                                                          int count) {
    std::vector<platform::KeyPress> typed;
    for (int i = 0; i < count; ++i)
        typed.push_back({static_cast<std::uint8_t>(keys[i] & 0xff),
                         static_cast<std::uint8_t>((keys[i] >> 8) & 0xff)});
    link_query = platform::PageQueryWithKeys(platform::ReadPageQuery(search), typed);
    return link_query.c_str();
}

// What is wrong with a query string, by the same checks as a start; "" when nothing is. For a
// choice the page is about to make and keep: a bad value is never stored.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_query_error(const char* search) {
    static std::string error;
    const auto parsed = platform::ParsePageQuery(search);
    const auto* message = std::get_if<std::string>(&parsed);
    error = message != nullptr ? *message : std::string();
    return error.c_str();
}

// The page's facts (page_facts.hpp) as JSON, for its script to build its controls from.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hc_facts() { return facts.c_str(); }

namespace platform {

int WebMain(void (*program)(), const std::vector<PadKey>& pad, const std::bitset<256>& acted_on,
            int steps_per_turn) {
    facts = PageFacts(pad, steps_per_turn);
    page::SetKeysActedOn(acted_on);
    // A key held down repeats a turn of its plane; the others say what they are.
    std::map<std::uint8_t, std::string> words;
    for (const PadKey& key : pad)
        if (key.script.size() == 1)
            words[static_cast<std::uint8_t>(key.script[0])] =
                key.repeat ? "turned " + key.label : key.name;
    page::SetKeyWords(std::move(words));
    // The page never leaves: after the end it waits for "Run again", which boots afresh.
    for (;;) {
        const std::string search = page::BeginRun();
        try {
            RunOnce(program, search);
            page::WaitForRunAgain();
        } catch (const page::Restart&) {
            // Boots afresh at once; the tone, the pool and the screen are the new run's.
        }
    }
}

}  // namespace platform
