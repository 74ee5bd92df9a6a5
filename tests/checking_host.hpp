#pragma once
// A host that wraps another and checks the program's invariants every time the program asks
// for a key: the program is then between two keys (or inside the about box, waiting for the
// key that closes it), so every global is settled. Used by the fuzz target and the soak runs.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.hpp"
#include "platform/pc/host.hpp"
#include "platform/pc/machine.hpp"
#include "recorder/recorder.hpp"
#include "shell/layout.hpp"

namespace testing_support {

class CheckingHost : public platform::Host {
  public:
    explicit CheckingHost(platform::Host& inner) : inner_(inner) {}

    std::string OpenScreen(int width, int height) override {
        return inner_.OpenScreen(width, height);
    }
    void CloseScreen() override { inner_.CloseScreen(); }
    void Show(const platform::Screen& screen, platform::ShowReason reason) override {
        inner_.Show(screen, reason);
    }
    std::optional<platform::KeyPress> WaitKey() override {
        // A broken invariant ends the key stream, and with it the run.
        if (!Check(about_open_)) return std::nullopt;
        about_open_ = false;
        auto key = inner_.WaitKey();
        if (key) ++keys_handed_;
        return key;
    }
    std::optional<bool> KeyReady() override {
        // Only the about box polls the keyboard: it is open now and may hold one block.
        about_open_ = true;
        if (!Check(true)) return std::nullopt;
        return inner_.KeyReady();
    }
    void ToneOn(int hertz) override { inner_.ToneOn(hertz); }
    void ToneOff() override { inner_.ToneOff(); }
    void Wait(int ms) override { inner_.Wait(ms); }
    void WriteConsole(std::string_view line) override {
        last_console_line_ = line;
        inner_.WriteConsole(line);
    }
    void ReadConsole() override { inner_.ReadConsole(); }
    std::string Finish(int exit_code, const platform::Screen& screen) override {
        return inner_.Finish(exit_code, screen);
    }

    // After the run: the first broken invariant, an exit code other than a normal end or a
    // failed start, or the invariants broken by the last key. Empty when all held.
    std::string CheckEnd(int exit_code) {
        if (!failure_.empty()) return failure_;
        const bool started = platform::TheMachine().graph.driver_block != nullptr;
        if (exit_code == 0) {
            if (!started) return "exit code 0 without a graphics start";
            Check(about_open_);
            return failure_;
        }
        if (exit_code == 1) {
            if (started || keys_handed_ > 0) return "exit code 1 after graphics had started";
            if (!last_console_line_.starts_with("Graphics error: "))
                return "exit code 1 without a graphics error: " + last_console_line_;
            return {};
        }
        return "exit code " + std::to_string(exit_code) + ": " + last_console_line_;
    }

    const std::string& failure() const { return failure_; }
    long keys_handed() const { return keys_handed_; }

  private:
    struct Piece {
        std::int64_t offset;
        std::int64_t length;
        const char* what;
    };

    bool Check(bool in_about) {
        if (!failure_.empty()) return false;
        std::string broken = Broken(in_about);
        if (broken.empty()) return true;
        failure_ = "before key " + std::to_string(keys_handed_ + 1) +
                   (in_about ? " (about box)" : "") + ": " + broken;
        return false;
    }

    std::string Broken(bool in_about) {
        for (int c = 1; c <= 4; ++c) {
            if (std::bit_cast<std::uint64_t>(Path[33][c]) !=
                std::bit_cast<std::uint64_t>(Path[1][c]))
                return "point 33 is not point 1 in coordinate " + std::to_string(c);
        }
        constexpr Real kBound = 2 + 1e-6;
        for (int p = 1; p <= 33; ++p) {
            for (int c = 1; c <= 4; ++c) {
                const Real v = Path[p][c];
                if (!(v >= -kBound && v <= kBound))
                    return "point " + std::to_string(p) + " coordinate " + std::to_string(c) +
                           " is " + std::to_string(v);
            }
        }

        // Empty until the first recording starts; a recording never starts and stops within
        // one key, so some check always sees it running.
        if (Recording) ever_recorded_ = true;
        // While recording, the full-store check has already run after the last capture, so
        // FrameCount 300 never lasts until the next key.
        const int low = Recording || !ever_recorded_ ? 1 : 0;
        const int high = ever_recorded_ ? kFrameSlots - 1 : 1;
        if (FrameCount < low || FrameCount > high)
            return std::string("FrameCount ") + std::to_string(FrameCount) +
                   (Recording        ? " while recording"
                    : ever_recorded_ ? " when stopped"
                                     : " when empty");
        const int stored = Recording ? FrameCount - 1 : ever_recorded_ ? FrameCount : 0;
        for (int i = 1; i <= kFrameSlots; ++i) {
            if ((Frames[i] != nullptr) != (i <= stored))
                return "slot " + std::to_string(i) + (Frames[i] ? " holds a block" : " is empty") +
                       " with " + std::to_string(stored) + " frames stored";
        }
        return BrokenPool(in_about);
    }

    // The pool is exactly tiled by its free ranges and the blocks the program holds: the
    // driver's, the frames and, inside the about box, the one it may have saved the view in.
    std::string BrokenPool(bool in_about) {
        const auto& m = platform::TheMachine();
        if (m.graph.driver_block == nullptr) return "a key is read with no graphics driver block";
        // The driver block is the first taken from a fresh pool, so first fit puts it at the
        // start; the tiling below fails if it is not.
        const auto base = reinterpret_cast<std::uintptr_t>(m.graph.driver_block);
        const auto offset = [base](const void* p) {
            return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p) - base);
        };
        pieces_.clear();
        for (const auto& r : m.pool.free_ranges())
            pieces_.push_back({r.offset, r.length, "free range"});
        pieces_.push_back({0, m.graph.driver_block_size, "driver block"});
        for (int i = 1; i <= kFrameSlots; ++i) {
            if (Frames[i] != nullptr) pieces_.push_back({offset(Frames[i]), FrameBytes, "frame"});
        }
        std::sort(pieces_.begin(), pieces_.end(),
                  [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
        std::int64_t at = 0;
        std::int64_t gaps = 0;
        std::int64_t gap_bytes = 0;
        for (const Piece& p : pieces_) {
            if (p.offset < at)
                return std::string(p.what) + " at " + std::to_string(p.offset) +
                       " overlaps what ends at " + std::to_string(at);
            if (p.offset > at) {
                ++gaps;
                gap_bytes += p.offset - at;
            }
            at = p.offset + p.length;
        }
        const std::int64_t size = m.pool.size();
        if (at > size)
            return "pool pieces end at " + std::to_string(at) + " past its size " +
                   std::to_string(size);
        if (at < size) {
            ++gaps;
            gap_bytes += size - at;
        }
        if (gaps == 0) {
            // The about box could not save the view, so it must not have had the room to.
            if (in_about && m.pool.Largest() > FrameBytes + 100)
                return "the about box did not save the view though the pool had room";
            return {};
        }
        if (in_about && gaps == 1 && gap_bytes == FrameBytes) return {};
        return "taken blocks plus free bytes miss " + std::to_string(gap_bytes) +
               " bytes of the pool in " + std::to_string(gaps) + " pieces";
    }

    platform::Host& inner_;
    bool about_open_ = false;
    bool ever_recorded_ = false;
    long keys_handed_ = 0;
    std::string last_console_line_;
    std::string failure_;
    std::vector<Piece> pieces_;
};

}  // namespace testing_support
