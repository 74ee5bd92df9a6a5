#include "platform/hosts/make_host.hpp"

#include <iostream>

#include "platform/hosts/headless.hpp"

namespace platform {

std::unique_ptr<Host> MakeHost(const Options& options) {
    return std::make_unique<HeadlessHost>(options.keys.value_or(std::vector<KeyPress>{}), std::cin,
                                          std::cout,
                                          HeadlessOutputs{options.screenshot, options.trace, options.gif});
}

}  // namespace platform
