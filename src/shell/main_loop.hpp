#pragma once
#include <array>
#include <bitset>

#include "shell/rotation_keys.hpp"

// The characters that turn the figure; filled when the key loop starts.
extern std::bitset<256> RotationKeys;

// The table's row of a key of RotationKeys (either case); any other key is run-time error 201.
const RotationKey& TurnOf(unsigned char key);

// The key loop's keys besides the rotation keys, written once: they answer the loop and, with
// the rotation keys, make up the characters it acts on.
enum class LoopAction { kReset, kRecord, kPlay, kAbout, kEnd };
struct LoopKey {
    unsigned char key;  // a letter acts alike in either case
    LoopAction action;
};
inline constexpr std::array<LoopKey, 5> LoopKeyTable{{
    {'Z', LoopAction::kReset},
    {'X', LoopAction::kRecord},
    {'C', LoopAction::kPlay},
    {'V', LoopAction::kAbout},
    {27, LoopAction::kEnd},  // Esc
}};

// A capital letter as its small one; any other key as it is.
unsigned char Lower(unsigned char key);

// Every character the key loop does something with: the rotation keys and the loop's own,
// letters in either case. (The about box, which any key closes, is not the loop.)
std::bitset<256> KeysActedOn();

void MainLoop();
