#pragma once
// The start-up of the platform: reads the host's options, builds the host, boots the
// emulated PC, runs the program on it and hands its outputs over.
namespace platform {

int Main(int argc, const char* const* argv, void (*program)());

// The same for the web page, with its choices from the page's query string (web build only).
// A bad choice is refused with the command line's message; the page then, as after any end,
// offers to run again, so this never returns.
int WebMain(void (*program)());

}  // namespace platform
