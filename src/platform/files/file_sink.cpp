#include "platform/files/file_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/capture.hpp"

namespace platform {
namespace {

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

FileSink::FileSink(const std::string& path, bool reserved)
    : file_(path), reserved_(reserved), name_(path.substr(path.rfind('/') + 1)) {
    if (!reserved_) return;
    folder_ = open(Folder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ >= 0) on_signal_ = std::make_unique<RemovedOnSignal>(folder_, name_);
}

FileSink::FileSink(int folder, const std::string& name, const std::string& shown, bool reserved)
    : file_(folder, name, shown), reserved_(reserved), name_(name) {
    if (!reserved_) return;
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 3);
    if (folder_ >= 0) on_signal_ = std::make_unique<RemovedOnSignal>(folder_, name_);
}

FileSink::~FileSink() {
    // Never closed: the output layer leaves nothing, and neither does the reservation.
    Unreserve();
}

std::string FileSink::Close() {
    // Before the capture takes the name: a signal after that must leave it.
    on_signal_.reset();
    std::string error = file_.Commit();
    if (error.empty()) {
        reserved_ = false;
        Unreserve();
    } else {
        Unreserve();
    }
    return error;
}

void FileSink::Abandon() {
    file_.Abandon();
    Unreserve();
}

void FileSink::Unreserve() {
    on_signal_.reset();
    if (reserved_ && folder_ >= 0) {
        // Only the empty file we made: anything else there is not ours to remove.
        struct stat st {};
        if (fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_size == 0)
            unlinkat(folder_, name_.c_str(), 0);
    }
    reserved_ = false;
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}

CaptureFile FreeCaptureFile(int folder, const std::string& shown, std::string_view extension,
                            std::string& error) {
    for (int n = 1; n <= kLastCaptureNumber; ++n) {
        std::string name = CaptureName(n, extension);
        const int fd = openat(folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::string path = InFolder(shown, name);
            return {std::move(name), std::move(path)};
        }
        if (errno == EEXIST) continue;
        error = "cannot write " + InFolder(shown, name) + ": " + std::strerror(errno);
        return {};
    }
    error = CaptureName(1, extension) + " to " + CaptureName(kLastCaptureNumber, extension) +
            " all exist in " + (shown.empty() ? std::string("this folder") : shown);
    return {};
}

std::string FreeCaptureFile(const std::string& folder, std::string_view extension,
                            std::string& error) {
    const int held = HoldOutputFolder(folder.empty() ? "." : folder, error);
    if (held < 0) {
        error = "cannot write " + InFolder(folder, CaptureName(1, extension)) + ": " + error;
        return {};
    }
    CaptureFile file = FreeCaptureFile(held, folder, extension, error);
    close(held);
    return file.shown;
}

}  // namespace platform
