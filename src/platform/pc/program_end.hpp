#pragma once
// How the program ends at once: EndProgram and failed checks throw it, and only Run catches it.
// A host may throw it too (a closed window), without seeing the machine.
namespace platform {

struct ProgramEnd {
    int code;
};

// How a run ends, as its exit code says (the README's table).
enum ExitCode : int {
    kExitNormal = 0,          // Esc, the end of a key script, a closed window
    kExitGraphicsFailed = 1,  // a failed graphics start
    kExitBadInput = 2,        // refused before anything runs
    kExitOutputFailed = 3,    // ended well, but an output could not be written
    kExitOutOfMemory = 4,     // out of memory, or another failure of the system underneath
    kExitSignal = 128,        // plus the number of the signal that ended it
};

}  // namespace platform
