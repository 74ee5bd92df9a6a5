#include "platform/files/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
constexpr int kMaxLinks = 40;

// Temporary files a signal handler removes: plain arrays, as a handler may touch nothing else.
constexpr int kSlots = 8;
char g_temporary[kSlots][PATH_MAX + 1];
volatile std::sig_atomic_t g_in_use[kSlots];

int Register(const std::string& name) {
    if (name.size() > PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (g_in_use[i] != 0) continue;
        std::memcpy(g_temporary[i], name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_in_use[i] = 1;
        return i;
    }
    return -1;
}

void Unregister(int slot) {
    if (slot >= 0) g_in_use[slot] = 0;
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

std::string CannotWrite(const std::string& path, int error_number) {
    return "cannot write " + path + ": " + std::strerror(error_number);
}

// Why a path cannot be looked at, in the user's terms: which part of it is no folder.
std::string Explain(const std::string& path, int error_number) {
    if (error_number == ENOTDIR) {
        for (std::string part = Folder(path); part != "." && part != "/"; part = Folder(part)) {
            struct stat st {};
            if (stat(part.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                return part + " is a file, not a folder";
        }
    }
    return CannotWrite(path, error_number);
}

struct Target {
    std::string path;     // the file finally named, links followed
    bool exists = false;  // and then `st` is its status
    bool stream = false;  // reached through /proc: a stream the program holds (/dev/stdout)
    struct stat st {};
    std::string problem;
};

std::string RealFolder(const std::string& path) {
    char* real = realpath(Folder(path).c_str(), nullptr);
    if (real == nullptr) return {};
    std::string out = real;
    std::free(real);
    return out;
}

Target Resolve(const std::string& path) {
    Target t;
    t.path = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(t.path.c_str(), &st) != 0) {
            if (errno != ENOENT) t.problem = Explain(path, errno);
            return t;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.exists = true;
            t.st = st;
            return t;
        }
        std::array<char, PATH_MAX + 1> link{};
        const ssize_t n = readlink(t.path.c_str(), link.data(), PATH_MAX);
        if (n < 0) {
            t.problem = Explain(path, errno);
            return t;
        }
        const std::string to(link.data(), static_cast<std::size_t>(n));
        // The process's own descriptors are links into /proc that name pipes, terminals or
        // files already open; only the kernel can follow them.
        if (StartsWith(to, "/proc/") || StartsWith(RealFolder(t.path), "/proc/")) {
            if (stat(t.path.c_str(), &st) != 0) {
                t.problem = Explain(path, errno);
                return t;
            }
            t.exists = true;
            t.stream = true;
            t.st = st;
            return t;
        }
        t.path = !to.empty() && to.front() == '/' ? to : Folder(t.path) + "/" + to;
    }
    t.problem = Explain(path, ELOOP);
    return t;
}

bool Direct(const Target& t) { return t.exists && (t.stream || !S_ISREG(t.st.st_mode)); }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A fresh file beside the target, made with exclusive creation: nothing there is followed
// or reused, and writers running at once each get their own.
int MakeTemporary(const std::string& folder, std::string& name, int& slot) {
    std::string pattern = folder + "/.hypercube-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fd;
    name = pattern;
    slot = Register(name);
    return fd;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size, int& error_number) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    const Target t = Resolve(path_);
    if (!t.problem.empty()) {
        error_ = t.problem;
        return;
    }
    if (t.exists && S_ISDIR(t.st.st_mode)) {
        error_ = path_ + " is a directory";
        return;
    }
    if (Direct(t)) {
        direct_ = true;
        // A stream the program was given is written at its own place, not reopened from
        // the start.
        for (int given : {1, 2}) {
            struct stat st {};
            if (fstat(given, &st) == 0 && SameFile(st, t.st)) {
                fd_ = fcntl(given, F_DUPFD_CLOEXEC, 3);
                break;
            }
        }
        if (fd_ < 0)
            fd_ = open(t.path.c_str(),
                       O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(t.st.st_mode) ? O_TRUNC : 0));
        if (fd_ < 0) Fail(errno);
        return;
    }
    target_ = t.path;
    fd_ = MakeTemporary(Folder(target_), temporary_, slot_);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    if (t.exists) {
        // The file keeps its owner (where we may give it) and its permission bits.
        if ((t.st.st_uid != geteuid() || t.st.st_gid != getegid()) &&
            fchown(fd_, t.st.st_uid, t.st.st_gid) != 0) {
            // Not ours to give: the new file is the writer's, as cp leaves it.
        }
        if (fchmod(fd_, t.st.st_mode & 0777) != 0) Fail(errno);
        // Replacing a file with other names would part it from them: it is copied into.
        in_place_ = t.st.st_nlink > 1;
    } else if (fchmod(fd_, NewFileMode()) != 0) {
        Fail(errno);
    }
}

OutputFile::~OutputFile() { Release(); }

void OutputFile::Fail(int error_number) {
    if (error_.empty()) error_ = CannotWrite(path_, error_number);
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (!error_.empty() || fd_ < 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (buffer_.size() + size > kBufferBytes) {
        if (!Flush()) return false;
        if (size >= kBufferBytes) {
            int e = 0;
            if (!WriteAll(fd_, bytes, size, e)) Fail(e);
            return ok();
        }
    }
    if (buffer_.capacity() == 0) buffer_.reserve(kBufferBytes);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool OutputFile::Flush() {
    if (buffer_.empty()) return ok();
    int e = 0;
    const bool written = WriteAll(fd_, buffer_.data(), buffer_.size(), e);
    buffer_.clear();
    if (!written) Fail(e);
    return written;
}

std::string OutputFile::Commit() {
    if (fd_ >= 0 && ok()) Flush();
    if (fd_ >= 0 && ok() && !direct_ && fsync(fd_) != 0) Fail(errno);
    if (ok() && in_place_) {
        const int into = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        int e = into < 0 ? errno : 0;
        std::vector<std::uint8_t> chunk(kBufferBytes);
        bool copied = into >= 0 && lseek(fd_, 0, SEEK_SET) == 0;
        if (into >= 0 && !copied) e = errno;
        while (copied) {
            const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                copied = n == 0;
                if (!copied) e = errno;
                break;
            }
            copied = WriteAll(into, chunk.data(), static_cast<std::size_t>(n), e);
        }
        if (copied && fsync(into) != 0) {
            copied = false;
            e = errno;
        }
        if (into >= 0 && close(into) != 0 && copied) {
            copied = false;
            e = errno;
        }
        if (!copied) Fail(e);
    }
    if (fd_ >= 0) {
        if (close(fd_) != 0) Fail(errno);
        fd_ = -1;
    }
    if (ok() && !direct_ && !in_place_) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            Fail(errno);
        } else {
            temporary_.clear();
            Unregister(slot_);
            slot_ = -1;
        }
    }
    Release();
    return error_;
}

void OutputFile::Abandon() { Release(); }

void OutputFile::Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    Unregister(slot_);
    slot_ = -1;
    buffer_.clear();
}

std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile file(path);
    file.Write(bytes.data(), bytes.size());
    return file.Commit();
}

std::string CheckOutputPath(const std::string& path) {
    if (path.empty()) return "an empty file name";
    const Target t = Resolve(path);
    if (!t.problem.empty()) return t.problem;
    if (t.exists && S_ISDIR(t.st.st_mode)) return path + " is a directory";
    if (t.exists && access(t.path.c_str(), W_OK) != 0) return CannotWrite(path, errno);
    if (Direct(t)) return {};
    const std::string folder = Folder(t.path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT) return "folder " + folder + " does not exist";
        return Explain(t.path, errno);
    }
    if (!S_ISDIR(st.st_mode)) return folder + " is a file, not a folder";
    // Only making a file there tells for sure (read-only mounts, permissions, quotas).
    std::string name;
    int slot = -1;
    const int fd = MakeTemporary(folder, name, slot);
    if (fd < 0) return CannotWrite(path, errno);
    close(fd);
    unlink(name.c_str());
    Unregister(slot);
    return {};
}

std::string OutputIdentity(const std::string& path) {
    const Target t = Resolve(path);
    if (!t.problem.empty()) return "?" + path;
    // Each write to a terminal or /dev/null stands alone: two outputs may share one.
    if (t.exists && S_ISCHR(t.st.st_mode)) return {};
    if (t.exists) return std::to_string(t.st.st_dev) + ":" + std::to_string(t.st.st_ino);
    struct stat st {};
    const std::string folder = Folder(t.path);
    if (stat(folder.c_str(), &st) != 0) return "?" + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" +
           t.path.substr(t.path.rfind('/') == std::string::npos ? 0 : t.path.rfind('/') + 1);
}

void RemoveTemporaryFiles() noexcept {
    for (int i = 0; i < kSlots; ++i)
        if (g_in_use[i] != 0) unlink(g_temporary[i]);
}

}  // namespace platform
