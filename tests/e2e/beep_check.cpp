// Finds the tones in a recording and measures each: its length from first to last sounding
// sample, and its pitch from the rising zero crossings between them.
// Usage: beep_check RECORDING.raw RATE (16-bit little-endian mono)
// Prints one line per tone: "<start ms> <length ms> <hertz>".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: beep_check RECORDING.raw RATE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const double rate = std::atof(argv[2]);
    std::vector<int> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    // Loud enough to be the tone, not a server's dither; a gap longer than a few of its
    // periods ends it.
    constexpr int kLoud = 1000;
    const auto gap = static_cast<std::size_t>(rate * 0.010);
    std::size_t i = 0;
    while (i < samples.size()) {
        if (std::abs(samples[i]) < kLoud) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        std::size_t last = i;
        // Up to the last loud sample before a gap.
        for (std::size_t j = i + 1; j < samples.size() && j <= last + gap; ++j)
            if (std::abs(samples[j]) >= kLoud) last = j;
        // Rising crossings, placed between their two samples.
        std::vector<double> rises;
        for (std::size_t j = first + 1; j <= last; ++j)
            if (samples[j - 1] < 0 && samples[j] >= 0)
                rises.push_back(static_cast<double>(j - 1) +
                                -samples[j - 1] / static_cast<double>(samples[j] - samples[j - 1]));
        const double hertz = rises.size() < 2 ? 0
                                              : (static_cast<double>(rises.size()) - 1) * rate /
                                                    (rises.back() - rises.front());
        std::printf("%.1f %.1f %.1f\n", static_cast<double>(first) * 1000 / rate,
                    static_cast<double>(last + 1 - first) * 1000 / rate, hertz);
        i = last + 1;
    }
    return 0;
}
