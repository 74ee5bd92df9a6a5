#include "platform/start/entry.hpp"
#include "shell/layout.hpp"

int main() { return platform::WebMain(RunHypercube); }
