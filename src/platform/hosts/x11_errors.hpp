#pragma once
// X errors that are no fault of the window, kept from ending the program.

namespace platform {

// Installs, once and before SDL opens its X connections, an X error handler that lets a
// message sent to a window already destroyed pass and gives every other error to the handler
// it replaces. Does nothing where libX11 cannot be loaded.
void ForgiveSendsToGoneWindows();

}  // namespace platform
