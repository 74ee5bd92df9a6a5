#pragma once
// How the program ends at once: EndProgram and failed checks throw it, and only Run catches it.
// A host may throw it too (a closed window), without seeing the machine.
namespace platform {

struct ProgramEnd {
    int code;
};

// The exit code of a run that ended well but could not save what was asked of it.
constexpr int kOutputFailed = 3;

}  // namespace platform
