/*
 * Passes RunHypercube to the platform and returns its exit code.
 */
#include "platform/start/entry.hpp"
#include "shell/layout.hpp"

int main(int argc, char** argv) { return platform::Main(argc, argv, RunHypercube); }
