#pragma once
// The start-up of the platform: reads the host's options, builds the host, boots the
// emulated PC, runs the program on it and hands its outputs over.
namespace platform {

int Main(int argc, const char* const* argv, void (*program)());

}  // namespace platform
