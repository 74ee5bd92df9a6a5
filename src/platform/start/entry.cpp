#include "platform/start/entry.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <sstream>
#include <vector>

#include "platform/files/notice.hpp"
#include "platform/files/output_file.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/program_end.hpp"
#include "platform/start/make_host.hpp"
#include "platform/start/options.hpp"
#include "platform/start/shown.hpp"

namespace platform {
namespace {

// The host ran out of memory (or its C++ runtime failed otherwise): nothing more was written.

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

// Signals whose default ends the program: each removes the unfinished outputs first. A run
// ended from outside (the first group) says so and exits with 128 + the signal; a fault
// (the second) then takes its default course, core dump and all.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,  SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                  SIGIO,   SIGPWR,  SIGSYS,    SIGSTKFLT};
constexpr int kFaultSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};

extern "C" void OnSignal(int signal_number) {
    // A terminal closed under a window: the window ends the run itself, keeping what it made.
    if (signal_number == SIGHUP && hangup_fd >= 0) {
        const char byte = 'h';
        if (::write(hangup_fd, &byte, 1) == 1) return;
    }
    RemoveTemporaryFiles();
    const char* name = sigabbrev_np(signal_number);
    Say(kNoticePrefix);
    Say("ended by SIG");
    Say(name != nullptr ? name : "RT");
    Say("; unfinished outputs removed\n");
    _exit(kExitSignal + signal_number);
}

extern "C" void OnFault(int signal_number) {
    // Every signal is held off while this runs (a second one in a row, as `timeout` sends,
    // would end the clean-up half done); the fault raised again takes its default course as
    // the handler returns.
    RemoveTemporaryFiles();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigfillset(&action.sa_mask);  // one handler at a time: it ends the program
    std::vector<int> ending(std::begin(kEndingSignals), std::end(kEndingSignals));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ending.push_back(s);
    for (int s : ending) {
        struct sigaction before {};
        sigaction(s, &action, &before);
        // A signal the caller ignores (nohup) stays ignored.
        if (before.sa_handler == SIG_IGN) sigaction(s, &before, nullptr);
    }
    struct sigaction fault {};
    fault.sa_handler = OnFault;
    fault.sa_flags = SA_RESETHAND;
    sigfillset(&fault.sa_mask);
    for (int s : kFaultSignals) {
        // One a sanitizer or debugger already handles keeps its handler.
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
            (before.sa_flags & SA_SIGINFO) == 0)
            sigaction(s, &fault, nullptr);
    }
    // A file grown past the size limit, or a pipe closed by its reader, is a failed write,
    // reported as one.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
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
        for (std::string line; std::getline(lines, line);) Notice(line);
        if (code == kExitNormal) code = kExitOutputFailed;
    }
    return code;
}

// Standard input, output and error closed by whoever started us are opened on /dev/null, so
// no pipe or output of ours takes their numbers and a message never lands in one.
void FillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

int Main(int argc, const char* const* argv, void (*program)()) {
    FillStandardDescriptors();
    CatchSignals();
    try {
        return RunMain(argc, argv, program);
    } catch (const std::bad_alloc&) {
        RemoveTemporaryFiles();
        Say(kNoticePrefix);
        Say("out of memory; unfinished outputs removed\n");
    } catch (const std::exception& e) {
        RemoveTemporaryFiles();
        Say(kNoticePrefix);
        Say(e.what());
        Say("; unfinished outputs removed\n");
    }
    return kExitOutOfMemory;
}

}  // namespace platform
