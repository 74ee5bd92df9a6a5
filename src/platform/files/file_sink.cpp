#include "platform/files/file_sink.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/capture.hpp"

namespace platform {
namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An empty reservation of this user's that no running program holds: a killed run's, ours
// again, open and locked. -1 (errno EEXIST) for anything else.
int Leftover(int folder, const std::string& name) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    struct stat there {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == st.st_dev && there.st_ino == st.st_ino && there.st_size == 0)
        return fd;
    if (fd >= 0) close(fd);
    errno = EEXIST;
    return -1;
}

}  // namespace

FileSink::FileSink(int folder, const CaptureFile& reserved)
    : file_(folder, reserved.name, reserved.shown),
      reserved_(true),
      name_(reserved.name),
      lock_(reserved.lock) {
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
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
}

CaptureFile FreeCaptureFile(int folder, const std::string& shown, std::string_view extension,
                            std::string& error) {
    for (int n = 1; n <= kLastCaptureNumber; ++n) {
        std::string name = CaptureName(n, extension);
        int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        const bool made = fd >= 0;
        if (!made && errno == EEXIST) fd = Leftover(folder, name);
        if (fd >= 0) {
            // Another run may take a new reservation for a leftover before we lock it; then
            // it is theirs.
            if (made && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                close(fd);
                continue;
            }
            std::string path = InFolder(shown, name);
            return {std::move(name), std::move(path), fd};
        }
        if (errno == EEXIST) continue;
        error = "cannot write " + InFolder(shown, name) + ": " + std::strerror(errno);
        return {};
    }
    error = CaptureName(1, extension) + " to " + CaptureName(kLastCaptureNumber, extension) +
            " all exist in " + (shown.empty() ? std::string("this folder") : shown);
    return {};
}

}  // namespace platform
