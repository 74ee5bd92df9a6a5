#pragma once
// How an output's path is walked: one name at a time from a folder held open, every link on
// the way read and checked where it stands. For output_file.cpp alone; no other room sees it.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

namespace platform {
struct OutputPlace;
}  // namespace platform

namespace platform::walk {

// The most links an output's path may pass through, as the kernel allows.
inline constexpr int kMaxLinks = 40;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Where a path leads: its last folder, held open, and the name in it. The path is walked one
// name at a time from a folder held open, every link on the way (folders too) read and
// followed from the folder it stands in, so nothing can be swapped in between our look and
// our write, and no folder of the path is the kernel's to follow.
// `own_links_only`: for a file of the user's own keeping, a link is followed only when it is
// the user's or root's, wherever it stands.
void Resolve(int at, const std::string& path, platform::OutputPlace& p,
             bool own_links_only = false);

// The folder part of a path ("." for a bare name).
std::string Folder(const std::string& path);
// A folder and a name in it, as a message shows the path.
std::string Joined(const std::string& folder, const std::string& name);
std::string CannotWrite(const std::string& path, int error_number);
std::string UserName(uid_t uid);
// A folder held open: for reading where we may (so it can be synced), else as a path only.
int OpenFolder(int at, const std::string& folder);
bool OnProc(int folder);
bool SharedSticky(const struct stat& folder);

}  // namespace platform::walk

namespace platform {

// Where a path leads: its last folder, held open, and the name in it.
struct OutputPlace {
    walk::Fd folder;
    std::string name;
    std::string shown;    // the last path looked at, for messages
    bool exists = false;  // and then `st` is its status
    bool stream = false;  // reached through /proc: a stream the program holds (/dev/stdout)
    struct stat st {};
    std::string problem;
};

}  // namespace platform
