#include "platform/start/entry.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>

#include "platform/files/output_file.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/options.hpp"

namespace platform {
namespace {

// The host ran out of memory (or its C++ runtime failed otherwise): nothing more was written.
constexpr int kHostFailed = 4;

// Plain write(2): no allocation, so it works when memory has run out and in a handler.
void Say(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(2, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The host's hang-up pipe while it runs (-1: none).
volatile sig_atomic_t hangup_fd = -1;

extern "C" void OnSignal(int signal_number) {
    // A terminal closed under a window: the window ends the run itself, keeping what it made.
    if (signal_number == SIGHUP && hangup_fd >= 0) {
        const char byte = 'h';
        if (::write(hangup_fd, &byte, 1) == 1) return;
    }
    RemoveTemporaryFiles();
    switch (signal_number) {
        case SIGINT:
            Say("hypercube: ended by SIGINT; unfinished outputs removed\n");
            break;
        case SIGTERM:
            Say("hypercube: ended by SIGTERM; unfinished outputs removed\n");
            break;
        default:
            Say("hypercube: ended by SIGHUP; unfinished outputs removed\n");
            break;
    }
    _exit(128 + signal_number);
}

void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        sigaction(s, &action, &before);
        // A signal the caller ignores (nohup) stays ignored.
        if (before.sa_handler == SIG_IGN) sigaction(s, &before, nullptr);
    }
    // A file grown past the size limit is a failed write, reported as one.
    std::signal(SIGXFSZ, SIG_IGN);
}

int RunMain(int argc, const char* const* argv, void (*program)()) {
    auto parsed = ParseOptions(argc, argv);
    if (const auto* exit = std::get_if<OptionsExit>(&parsed)) return exit->code;
    const Options& options = std::get<Options>(parsed);
    std::unique_ptr<Host> host = MakeHost(options);
    hangup_fd = host->HangupFd();
    Boot(options.machine, *host);
    int code = Run(program);
    const std::string errors = host->Finish(code, TheMachine().screen);
    hangup_fd = -1;
    if (!errors.empty()) {
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);)
            std::cerr << "hypercube: " << line << '\n';
        if (code == 0) code = kOutputFailed;
    }
    return code;
}

}  // namespace

int Main(int argc, const char* const* argv, void (*program)()) {
    CatchSignals();
    try {
        return RunMain(argc, argv, program);
    } catch (const std::bad_alloc&) {
        RemoveTemporaryFiles();
        Say("hypercube: out of memory; unfinished outputs removed\n");
    } catch (const std::exception& e) {
        RemoveTemporaryFiles();
        Say("hypercube: ");
        Say(e.what());
        Say("; unfinished outputs removed\n");
    }
    return kHostFailed;
}

}  // namespace platform
