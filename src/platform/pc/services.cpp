/*
 * Gives a program plain functions for the one emulated machine's keys, cursor, console, tones,
 * waits and memory blocks, mostly by forwarding to its host or pool. Reading a key, polling for
 * one and waiting show the screen first, so finished drawing becomes visible there.
 */
#include "platform/pc/services.hpp"

#include "platform/pc/machine.hpp"
#include "platform/pc/runtime.hpp"

using platform::TheMachine;

unsigned char ReadKeyChar() {
    auto& m = TheMachine();
    // The second half of a two-part key goes out before the host is asked for another.
    if (m.pending_scan) {
        const std::uint8_t code = *m.pending_scan;
        m.pending_scan.reset();
        return code;
    }
    m.host->Show(m.screen, platform::ShowReason::kWaiting);
    const auto key = m.host->WaitKey();
    // No key will ever come (a script used up, a window closed): the run ends normally.
    if (!key) EndProgram(0);
    // Character 0 announces a scan code for the next call: scan 72 reads as 0, then 72.
    if (key->character == 0) m.pending_scan = key->scan;
    return key->character;
}

bool KeyWaiting() {
    auto& m = TheMachine();
    if (m.pending_scan) return true;
    m.host->Show(m.screen, platform::ShowReason::kWaiting);
    const auto ready = m.host->KeyReady();
    // False means no key yet; empty ends the run, so a polling loop cannot spin forever.
    if (!ready) EndProgram(0);
    return *ready;
}

void PlaceTextCursor(int column, int row) {
    // An 80 x 25 console window; a place outside it leaves the cursor where it is.
    if (column < 1 || column > 80 || row < 1 || row > 25) return;
    auto& m = TheMachine();
    m.cursor_column = column;
    m.cursor_row = row;
}

void WriteConsoleLine(const std::string& text) { TheMachine().host->WriteConsole(text); }

void ReadConsoleLine() { TheMachine().host->ReadConsole(); }

// Throws rather than returns, so the key functions can dereference their optionals after it.
void EndProgram(int code) { throw platform::ProgramEnd{code}; }

void ToneOn(int hertz) { TheMachine().host->ToneOn(hertz); }

void ToneOff() { TheMachine().host->ToneOff(); }

void WaitMilliseconds(int ms) {
    if (ms <= 0) return;
    auto& m = TheMachine();
    m.host->Show(m.screen, platform::ShowReason::kWaiting);
    m.host->Wait(ms);
}

void* TakeBlock(std::uint16_t size) { return TheMachine().pool.Take(size); }

// A refused block ends in error 204, reported at the caller's `where`.
void GiveBackBlock(void* block, std::uint16_t size, std::source_location where) {
    if (!TheMachine().pool.GiveBack(block, size))
        platform::RunError(platform::kInvalidPointer, where);
}

std::int32_t LargestFreeBlock() { return TheMachine().pool.Largest(); }

std::int32_t TotalFreeMemory() { return TheMachine().pool.TotalFree(); }
