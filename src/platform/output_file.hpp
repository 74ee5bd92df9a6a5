#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes the bytes to the file; on any failure removes what was written (a regular file
// only) and returns a message naming the file, so no truncated file is left behind.
std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Empty when a file can be created at this path, else why not (checked before the run).
std::string CheckOutputPath(const std::string& path);

}  // namespace platform
