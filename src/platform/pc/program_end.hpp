#pragma once
// How the program ends at once: EndProgram and failed checks throw it, and only Run catches it.
// A host may throw it too (a closed window), without seeing the machine.
namespace platform {

struct ProgramEnd {
    int code;
};

}  // namespace platform
