#pragma once
#include <bitset>

#include "shell/rotation_keys.hpp"

// The characters that turn the figure; filled when the key loop starts.
extern std::bitset<256> RotationKeys;

// The table's row of a key of RotationKeys (either case); any other key is run-time error 201.
const RotationKey& TurnOf(unsigned char key);

void MainLoop();
