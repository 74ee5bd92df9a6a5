// The soak run: a million keys of the soak mix (tests/soak_keys.hpp) through the whole
// program on the headless host, made as they are asked for so the key stream itself takes no
// memory, with the invariants checked before every key. The process's resident memory is
// read after ten thousand keys and after the last one; they must not differ by more than
// 1 MiB.
//
// Usage: hypercube_soak [keys (1000000)] [seed (1)] [adapter (vga)]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "checking_host.hpp"
#include "platform/headless/headless.hpp"
#include "platform/pc/machine.hpp"
#include "platform/start/options.hpp"
#include "shell/layout.hpp"
#include "soak_keys.hpp"

namespace {

constexpr long kEarlyKeys = 10000;
constexpr long kAllowedGrowth = 1 << 20;

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The headless host with keys from the soak mix; after `count` of them it closes the about
// box if it is open, records twice (so every frame is given back) and ends with Escape.
class SoakHost : public platform::HeadlessHost {
  public:
    SoakHost(long count, std::uint32_t seed, std::istream& in, std::ostream& out)
        : HeadlessHost({}, in, out), mix_(seed), count_(count) {}

    std::optional<platform::KeyPress> WaitKey() override {
        // Asked for the next key: the program has carried out all it was given.
        if (given_ == kEarlyKeys) early_rss = ResidentBytes();
        if (given_ == count_) late_rss = ResidentBytes();
        if (given_ < count_) {
            ++given_;
            return mix_.Next();
        }
        if (!closed_) {
            closed_ = true;
            if (mix_.about_open()) return platform::KeyPress{'a', 0};
        }
        if (records_ < 2) {
            ++records_;
            return platform::KeyPress{'x', 0};
        }
        escaped = true;
        return platform::KeyPress{27, 0};
    }
    std::optional<bool> KeyReady() override { return true; }

    long early_rss = 0;
    long late_rss = 0;
    bool escaped = false;

  private:
    testing_support::SoakKeys mix_;
    long count_;
    long given_ = 0;
    bool closed_ = false;
    int records_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 1);
    const std::string adapter = argc > 3 ? argv[3] : "vga";
    const auto config = platform::AdapterByName(adapter, {});
    if (count < kEarlyKeys || !config) {
        std::fprintf(stderr, "usage: %s [keys, at least %ld] [seed] [adapter]\n", argv[0],
                     kEarlyKeys);
        return 2;
    }

    std::istringstream in;
    std::ostringstream out;
    SoakHost soak(count, seed, in, out);
    testing_support::CheckingHost host(soak);
    const auto start = std::chrono::steady_clock::now();
    platform::Boot(*config, host);
    const int code = platform::Run(RunHypercube);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string broken = host.CheckEnd(code);

    const long growth = soak.late_rss - soak.early_rss;
    std::printf("keys %ld (seed %u, %s) in %.2f s, %.0f keys/s\n", count, seed, adapter.c_str(),
                seconds, static_cast<double>(count) / seconds);
    std::printf("resident after %ld keys: %ld KiB; after %ld keys: %ld KiB; growth %ld bytes\n",
                kEarlyKeys, soak.early_rss / 1024, count, soak.late_rss / 1024, growth);
    bool ok = true;
    if (!broken.empty()) {
        std::printf("FAIL: %s\n", broken.c_str());
        ok = false;
    }
    if (!soak.escaped) {
        std::printf("FAIL: the run ended before its Escape (exit code %d)\n", code);
        ok = false;
    }
    if (growth > kAllowedGrowth) {
        std::printf("FAIL: memory grew by more than 1 MiB\n");
        ok = false;
    }
    std::printf("%s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
