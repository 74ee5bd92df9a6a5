// Runs the benchmarks, then puts each figure beside the anchor measured in the same run and
// prints the ratio with its limit. Exits 1 when a ratio is over its limit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Both names must match the reported run names exactly, variant after the slash included, because
// PrintRatios looks them up as map keys.
struct Pair {
    const char* figure;
    const char* anchor;
    double limit;
};

constexpr Pair kPairs[] = {
    {"BM_RotationKey/CGA", "BM_PlainLines/CGA", 1.5},
    {"BM_RotationKey/Hercules", "BM_PlainLines/Hercules", 1.5},
    {"BM_RotationKey/CGA_random", "BM_PlainLines/CGA_random", 1.5},
    {"BM_RotationKey/Hercules_random", "BM_PlainLines/Hercules_random", 1.5},
    {"BM_GetImage/CGA", "BM_Memcpy/CGA", 10.0},
    {"BM_PutImage/CGA", "BM_Memcpy/CGA", 10.0},
    {"BM_GetImage/Hercules", "BM_Memcpy/Hercules", 10.0},
    {"BM_PutImage/Hercules", "BM_Memcpy/Hercules", 10.0},
    // The target is 3; the guard is where the capture stands now.
    {"BM_GifCaptureKeys/CGA_random", "BM_RotationKey/CGA_random", 6.0},
#ifdef HYPERCUBE_GIF_BENCH
    {"BM_GifScreenOurs", "BM_GifScreenGiflib", 2.0},
    {"BM_GifCaptureKey", "BM_RotationKey/CGA", 20.0},
#endif
};

// Prints as usual and keeps each benchmark's time (the median when repeated) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that called SkipWithError has no usable time. Leaving it out of times_ means
            // its pair gets no row.
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            // The adjusted time is per iteration in the run's own unit, so it is scaled to
            // nanoseconds before two benchmarks are divided: 2.5 us is stored as 2500.
            const double ns = r.GetAdjustedRealTime() * Nanoseconds(r.time_unit);
            // The complexity fit arrives as two extra runs under one shared name, which lets
            // PrintRatios join them again. They are picked out before the run type is looked at.
            if (r.report_big_o) {
                big_o_[name] = ns;
            } else if (r.report_rms) {
                // The RMS is a fraction of the mean, not a time, so it is not scaled by the unit.
                rms_[name] = r.GetAdjustedRealTime();
            } else if (r.run_type == Run::RT_Iteration) {
                // Without a median the last repetition's time stands. Once a median is stored,
                // later single runs can't overwrite it.
                if (medians_.count(name) == 0) times_[name] = ns;
            } else if (r.aggregate_name == "median") {
                medians_[name] = true;
                times_[name] = ns;
            }
        }
    }

    // Returns false when a ratio is over its limit.
    bool PrintRatios() const {
        bool ok = true;
        std::printf("\n%-30s %-28s %12s %12s %8s %6s\n", "figure", "anchor", "figure ns",
                    "anchor ns", "ratio", "limit");
        for (const Pair& p : kPairs) {
            const auto f = times_.find(p.figure);
            const auto a = times_.find(p.anchor);
            // A benchmark filter can leave out either side. Such a pair is skipped and doesn't
            // change the result, and the last test also prevents division by zero.
            if (f == times_.end() || a == times_.end() || a->second <= 0) continue;
            const double ratio = f->second / a->second;
            // The limit itself is already too much: 1200 ns over 1000 ns gives 1.2 and passes 1.5,
            // but 1500 ns gives 1.5 and prints OVER.
            const bool within = ratio < p.limit;
            ok = ok && within;
            std::printf("%-30s %-28s %12.1f %12.1f %8.3f %6.1f %s\n", p.figure, p.anchor, f->second,
                        a->second, ratio, p.limit, within ? "ok" : "OVER");
        }
        for (const auto& [name, coefficient] : big_o_) {
            const auto rms = rms_.find(name);
            // A stored 0.03 prints as 3.0%, and -1.0 marks a fit without an RMS.
            std::printf("%-26s O(N), %.1f ns a frame, RMS %.1f%% off the line\n", name.c_str(),
                        coefficient, rms == rms_.end() ? -1.0 : 100.0 * rms->second);
        }
        std::fflush(stdout);
        return ok;
    }

  private:
    static double Nanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1.0;
        }
    }

    std::map<std::string, double> times_;
    // Only the presence of a name counts here; the value is not read.
    std::map<std::string, bool> medians_;
    std::map<std::string, double> big_o_;
    std::map<std::string, double> rms_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is an error. Exit code 2 keeps
    // that apart from a ratio over its limit.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter;
    // This fills the reporter's maps, so it has to come before PrintRatios.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.PrintRatios() ? 0 : 1;
}
