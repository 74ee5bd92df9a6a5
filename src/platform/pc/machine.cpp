/*
 * Holds the single machine, resets it for a run and turns a thrown ProgramEnd into an exit code.
 */
#include "platform/pc/machine.hpp"

namespace platform {

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void Boot(const MachineConfig& config, Host& host) {
    Machine& m = TheMachine();
    m.config = config;
    // Only borrowed: the host must outlive the run.
    m.host = &host;
    m.screen.Reset(0, 0);
    m.pool.Reset(config.pool_bytes);
    m.graph = GraphState{};
    m.pending_scan.reset();
    m.cursor_column = 1;
    m.cursor_row = 1;
}

int Run(void (*entry)()) {
    // Stays 0 when entry returns normally.
    int code = 0;
    try {
        entry();
    } catch (const ProgramEnd& end) {
        code = end.code;
    }
    return code;
}

}  // namespace platform
