/*
 * Formats the error code and the caller's source place into one console line, then ends the
 * program.
 */
#include "platform/pc/runtime.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/pc/services.hpp"

namespace platform {

[[noreturn]] void RunError(int code, std::source_location where) {
    const std::string file = std::filesystem::path(where.file_name()).filename().string();
    char number[8];
    // Pads to three digits, so 7 gives 007; anything past seven characters is cut.
    std::snprintf(number, sizeof number, "%03d", code);
    WriteConsoleLine(std::string("Runtime error ") + number + " at " + file + ":" +
                     std::to_string(where.line()) + ".");
    EndProgram(code);
}

}  // namespace platform
