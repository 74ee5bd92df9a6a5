#include "platform/entry.hpp"

#include <iostream>

#include "platform/hosts/make_host.hpp"
#include "platform/machine.hpp"
#include "platform/options.hpp"

namespace platform {

// A run that ended well but could not save what was asked of it must not look like success.
constexpr int kOutputFailed = 3;

int Main(int argc, const char* const* argv, void (*program)()) {
    auto parsed = ParseOptions(argc, argv);
    if (const auto* exit = std::get_if<OptionsExit>(&parsed)) return exit->code;
    const Options& options = std::get<Options>(parsed);
    std::unique_ptr<Host> host = MakeHost(options);
    Boot(options.machine, *host);
    int code = Run(program);
    const std::string error = host->Finish(code, TheMachine().screen);
    if (!error.empty()) {
        std::cerr << "hypercube: " << error << '\n';
        if (code == 0) code = kOutputFailed;
    }
    return code;
}

}  // namespace platform
