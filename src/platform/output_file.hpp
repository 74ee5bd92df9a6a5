#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes the bytes to the file whole, or returns a message naming it. A file is written
// beside its place and moved there, so a failed write leaves neither a truncated file nor the
// loss of the one that stood there; a device or pipe is written as it is.
std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Empty when a file can be created at this path, else why not (checked before the run).
std::string CheckOutputPath(const std::string& path);

}  // namespace platform
