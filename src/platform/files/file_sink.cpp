#include "platform/files/file_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/capture.hpp"

namespace platform {

FileSink::FileSink(const std::string& path, bool reserved) : file_(path), reserved_(reserved) {
    if (reserved_) on_signal_ = std::make_unique<RemovedOnSignal>(path);
}

FileSink::~FileSink() {
    // Never closed: the output layer leaves nothing, and neither does the reservation.
    Unreserve();
}

std::string FileSink::Close() {
    // Before the capture takes the name: a signal after that must leave it.
    on_signal_.reset();
    std::string error = file_.Commit();
    if (error.empty())
        reserved_ = false;
    else
        Unreserve();
    return error;
}

void FileSink::Abandon() {
    file_.Abandon();
    Unreserve();
}

void FileSink::Unreserve() {
    on_signal_.reset();
    if (!reserved_) return;
    reserved_ = false;
    // Only the empty file we made: anything else there is not ours to remove.
    struct stat st {};
    if (lstat(file_.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        unlink(file_.path().c_str());
}

std::string FreeCaptureFile(const std::string& folder, std::string_view extension,
                            std::string& error) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    for (int n = 1; n <= kLastCaptureNumber; ++n) {
        std::string path = prefix + CaptureName(n, extension);
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno == EEXIST) continue;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return {};
    }
    error = CaptureName(1, extension) + " to " + CaptureName(kLastCaptureNumber, extension) +
            " all exist in " + (folder.empty() ? std::string("this folder") : folder);
    return {};
}

}  // namespace platform
