#pragma once
#include <bitset>

// The characters that turn the figure; filled when the key loop starts.
extern std::bitset<256> RotationKeys;

void MainLoop();
