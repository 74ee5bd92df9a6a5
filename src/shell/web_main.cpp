#include "platform/hosts/web_host.hpp"
#include "shell/layout.hpp"

int main() { return platform::WebMain(RunHypercube); }
