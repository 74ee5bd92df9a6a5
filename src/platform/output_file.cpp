#include "platform/output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string WriteTo(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int err = ok ? 0 : errno;
    if (std::fflush(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? std::string() : std::strerror(err != 0 ? err : EIO);
}

}  // namespace

std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A device or pipe is written as it is; it cannot be replaced.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        const std::string error = WriteTo(path, bytes);
        return error.empty() ? error : "cannot write " + path + ": " + error;
    }
    // A file is written beside its place and moved there whole, so a failed write leaves
    // neither a truncated file nor the loss of the one that stood there before.
    const std::string temporary = path + ".part";
    std::string error = WriteTo(temporary, bytes);
    if (error.empty()) {
        fs::rename(temporary, path, ec);
        if (!ec) return {};
        error = ec.message();
    }
    fs::remove(temporary, ec);
    return "cannot write " + path + ": " + error;
}

std::string CheckOutputPath(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return "an empty file name";
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_directory(p, ec)) return path + " is a directory";
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) return "folder " + folder.string() + " does not exist";
    return {};
}

}  // namespace platform
