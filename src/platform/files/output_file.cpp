#include "platform/files/output_file.hpp"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/files/notice.hpp"
#include "platform/files/output_walk.hpp"

namespace platform {
namespace {

using walk::CannotWrite;
using walk::Fd;
using walk::Folder;
using walk::Joined;
using walk::OnProc;
using walk::OpenFolder;
using walk::Resolve;
using walk::SharedSticky;
using walk::UserName;

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
constexpr char kTemporaryPrefix[] = ".hypercube-";
constexpr std::size_t kNameBytes = 32;
constexpr int kGiven[] = {1, 2};  // standard output and error, which a stream may name

// Temporary files a signal handler removes: plain arrays, as a handler may touch nothing else.
// Each is a name in a folder held open, so a folder renamed meanwhile is cleaned all the same.
constexpr int kSlots = 8;
int g_folder[kSlots];
char g_temporary[kSlots][kNameBytes];
volatile std::sig_atomic_t g_in_use[kSlots];

int Register(int folder, const std::string& name) {
    if (name.size() >= kNameBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (g_in_use[i] != 0) continue;
        g_folder[i] = folder;
        std::memcpy(g_temporary[i], name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_in_use[i] = 1;
        return i;
    }
    return -1;
}

void Unregister(int& slot) {
    if (slot >= 0) g_in_use[slot] = 0;
    slot = -1;
}

}  // namespace

namespace {

bool Direct(const OutputPlace& p) { return p.exists && (p.stream || !S_ISREG(p.st.st_mode)); }

// What the target's kind forbids, if anything.
std::string Refused(const std::string& path, const OutputPlace& p) {
    if (!p.exists) return {};
    if (S_ISDIR(p.st.st_mode)) return path + " is a directory";
    if (S_ISBLK(p.st.st_mode)) return path + " is a block device; outputs are never written to one";
    if (p.stream) return {};
    if (S_ISSOCK(p.st.st_mode)) return path + " is a socket; outputs are never written to one";
    // As the kernel's rule for FIFOs in a shared sticky folder: another user's could block
    // the run or hand its pictures to whoever reads it.
    struct stat in {};
    if (S_ISFIFO(p.st.st_mode) && fstat(p.folder.get(), &in) == 0 && (in.st_mode & S_ISVTX) != 0 &&
        (in.st_mode & (S_IWOTH | S_IWGRP)) != 0 && p.st.st_uid != geteuid() &&
        p.st.st_uid != in.st_uid)
        return path + " is a FIFO of " + UserName(p.st.st_uid) +
               " in a shared folder; outputs are never written to another user's FIFO there";
    return {};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr std::size_t kRandomLetters = 12;

std::string RandomName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, kRandomLetters> bytes{};
    if (getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
        static_cast<ssize_t>(bytes.size())) {
        static std::atomic<unsigned> counter{0};
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761U + counter++;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i % 4 * 8)) ^
                       static_cast<unsigned char>(i * 97);
    }
    std::string name = kTemporaryPrefix;
    for (const unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

// True when `fd` is locked by us and still the file `name` in the folder. A temporary file is
// held locked for as long as it is named, so one found unlocked was left by a run that was
// killed (SIGKILL leaves no handler to remove it).
bool Held(int fd, int folder, const std::string& name) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP &&
        errno != EINVAL)
        return false;
    struct stat mine {};
    struct stat there {};
    return fstat(fd, &mine) == 0 &&
           fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, there);
}

bool LeftoverName(std::string_view name) {
    constexpr std::size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.size() != prefix + kRandomLetters || name.substr(0, prefix) != kTemporaryPrefix)
        return false;
    return std::all_of(name.begin() + prefix, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The temporary files a killed run of this user's left in the folder: only ours by name and
// owner, and only those no running program holds.
void RemoveLeftovers(int folder) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!LeftoverName(entry->d_name)) continue;
        struct stat st {};
        if (fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        Fd file(openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat locked {};
        if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
            fstat(file.get(), &locked) != 0 || !SameFile(locked, st) ||
            fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(locked, st))
            continue;
        unlinkat(folder, entry->d_name, 0);
    }
    closedir(dir);
}

// A new file in the folder that no one else can reach: unnamed where the file system allows,
// else under a fresh name made with exclusive creation (nothing there is followed or reused),
// which a signal handler removes. `mode` goes through the umask and the folder's default ACL.
int MakeTemporary(int folder, mode_t mode, std::string& name, int& slot, bool& unnamed) {
    const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        unnamed = true;
        // Locked from the start: once named it is no killed run's leftover.
        flock(fd, LOCK_EX | LOCK_NB);
        return fd;
    }
    // A folder removed while we hold it says EPERM here; the truth is that it is gone.
    struct stat st {};
    if (fstat(folder, &st) == 0 && st.st_nlink == 0) {
        errno = ENOENT;
        return -1;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    unnamed = false;
    RemoveLeftovers(folder);
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = RandomName();
        // Registered first: a signal between the open and the registration leaves nothing.
        slot = Register(folder, candidate);
        const int named = openat(folder, candidate.c_str(),
                                 O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        if (named >= 0) {
            // Ours only once locked and still there: another run may have taken it, unlocked,
            // for a killed run's leftover in between.
            if (Held(named, folder, candidate)) {
                name = std::move(candidate);
                return named;
            }
            close(named);
            Unregister(slot);
            continue;
        }
        const int error = errno;
        Unregister(slot);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Gives a complete unnamed file a fresh name in its folder, to be renamed over the target.
bool Name(int fd, int folder, std::string& name, int& slot) {
    for (int tries = 0; tries < 100; ++tries) {
        std::string candidate = RandomName();
        slot = Register(folder, candidate);
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // Through /proc any user may; without it, only the privileged way is left.
        const int done =
            access("/proc/self/fd", F_OK) == 0
                ? linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW)
                : linkat(fd, "", folder, candidate.c_str(), AT_EMPTY_PATH);
        if (done == 0) {
            name = std::move(candidate);
            return true;
        }
        const int error = errno;
        Unregister(slot);
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// The earlier file's permissions on the new one, whole: its ACL where it has one (so the
// group bits, which then hold the ACL's mask, are not taken for the group's rights), else
// its mode, which also clears any ACL the folder's default gave the new file. Set-user-ID
// and set-group-ID are dropped, as the kernel drops them on a write.
int KeepPermissions(int fd, int folder, const OutputPlace& p, bool group_kept) {
    mode_t mode = p.st.st_mode & 0777;
    if (!group_kept) mode &= ~static_cast<mode_t>(0070);  // another group gains nothing
    acl_t acl = nullptr;
    Fd old(openat(folder, p.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (old.get() >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(old.get());
        acl = acl_get_file(self.c_str(), ACL_TYPE_ACCESS);
    }
    if (acl != nullptr && (acl_equiv_mode(acl, nullptr) == 0 || !group_kept)) {
        acl_free(acl);
        acl = nullptr;
    }
    if (acl == nullptr) acl = acl_from_mode(mode);
    if (acl == nullptr) return fchmod(fd, mode) == 0 ? 0 : errno;
    const int set = acl_set_fd(fd, acl);
    const int error = errno;
    acl_free(acl);
    if (set == 0) return 0;
    if (error != ENOTSUP && error != EOPNOTSUPP) return error;
    // No ACLs on this file system: then the earlier file had none either.
    return fchmod(fd, mode) == 0 ? 0 : errno;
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

// Attributes under which a file cannot be replaced, found before the run.
std::string Attributes(const std::string& path, int folder, const std::string& name) {
    const auto flags = [](int fd) {
        int value = 0;
        if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &value) != 0) value = 0;
        return value;
    };
    Fd file(
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int mine = flags(file.get());
    if ((mine & FS_IMMUTABLE_FL) != 0) return path + " is immutable; it cannot be replaced";
    if ((mine & FS_APPEND_FL) != 0) return path + " is append-only; it cannot be replaced";
    Fd in(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int theirs = flags(in.get());
    if ((theirs & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        return "the folder of " + path + " is " +
               ((theirs & FS_IMMUTABLE_FL) != 0 ? "immutable" : "append-only") +
               "; no output can be put in place there";
    return {};
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : OutputFile(AT_FDCWD, path, path) {}

OutputFile::OutputFile(int at, const std::string& name, std::string shown)
    : path_(std::move(shown)), place_(std::make_unique<OutputPlace>()) {
    OutputPlace& p = *place_;
    Resolve(at, name, p);
    if (p.problem.empty()) p.problem = Refused(path_, p);
    if (!p.problem.empty()) {
        // Every error names the file it is about.
        error_ = p.problem.find(path_) == std::string::npos
                     ? "cannot write " + path_ + ": " + p.problem
                     : p.problem;
        place_.reset();
    }
}

// The file is made (or the device opened) when the first byte comes, in the folder found at
// the start, wherever it has gone since.
void OutputFile::Open() {
    if (!place_) return;
    const std::unique_ptr<OutputPlace> held = std::move(place_);
    OutputPlace& p = *held;
    if (Direct(p)) {
        direct_ = true;
        // A stream the program was given is written at its own place, not reopened from
        // the start.
        for (int given : kGiven) {
            struct stat st {};
            if (fstat(given, &st) == 0 && SameFile(st, p.st)) {
                fd_ = fcntl(given, F_DUPFD_CLOEXEC, 3);
                break;
            }
        }
        if (fd_ >= 0) return;
        // Never waits: a FIFO no one reads is refused, not waited on; and what is opened must
        // be what was looked at.
        const int follow = p.stream ? 0 : O_NOFOLLOW;
        fd_ = openat(p.folder.get(), p.name.c_str(),
                     O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | follow |
                         (S_ISREG(p.st.st_mode) ? O_TRUNC : 0));
        if (fd_ < 0) {
            if (errno == ENXIO && S_ISFIFO(p.st.st_mode)) {
                error_ = path_ + " is a FIFO that no one reads; nothing was written to it";
                return;
            }
            return Fail(errno);
        }
        struct stat st {};
        if (fstat(fd_, &st) != 0) return Fail(errno);
        if (!SameFile(st, p.st) || (st.st_mode & S_IFMT) != (p.st.st_mode & S_IFMT)) {
            error_ = path_ + " was replaced by another file during the run; nothing was written";
            return;
        }
        const int flags = fcntl(fd_, F_GETFL);
        if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(errno);
        return;
    }
    name_ = p.name;
    const mode_t mode = p.exists ? 0600 : 0666;
    fd_ = MakeTemporary(p.folder.get(), mode, temporary_, slot_, unnamed_);
    if (fd_ < 0) return Fail(errno);
    folder_ = p.folder.release();
    if (!p.exists) return;
    // The file keeps its owner (where we may give it) and its permissions.
    bool group_kept = p.st.st_gid == getegid();
    // Where it is not ours to give, the file is the writer's, as cp leaves it.
    if ((p.st.st_uid != geteuid() || !group_kept) && fchown(fd_, p.st.st_uid, p.st.st_gid) == 0)
        group_kept = true;
    if (const int e = KeepPermissions(fd_, folder_, p, group_kept); e != 0) Fail(e);
    if (p.st.st_nlink > 1) other_names_ = p.st.st_nlink - 1;
}

OutputFile::~OutputFile() { Release(); }

void OutputFile::Fail(int error_number) {
    if (error_.empty()) error_ = CannotWrite(path_, error_number);
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (error_.empty()) Open();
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
    if (error_.empty()) Open();
    if (fd_ >= 0 && ok()) Flush();
    if (fd_ >= 0 && ok() && !direct_ && fsync(fd_) != 0) Fail(errno);
    if (fd_ >= 0 && ok() && unnamed_ && !Name(fd_, folder_, temporary_, slot_)) Fail(errno);
    if (fd_ >= 0 && direct_) {
        if (close(fd_) != 0) Fail(errno);
        fd_ = -1;
    }
    // A temporary file stays open, and so locked, until it is in place: no other run takes it
    // for a killed run's leftover.
    if (ok() && !direct_) {
        if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
            Fail(errno);
        } else {
            temporary_.clear();
            Unregister(slot_);
            // The rename itself survives a crash only once the folder is synced.
            if (fsync(folder_) != 0 && errno != EBADF && errno != EINVAL) Fail(errno);
            if (other_names_ > 0)
                Notice(path_ + " was replaced; its " + std::to_string(other_names_) +
                       (other_names_ == 1 ? " other name (a hard link) keeps"
                                          : " other names (hard links) keep") +
                       " the earlier contents");
        }
    }
    if (fd_ >= 0) {
        if (close(fd_) != 0) Fail(errno);
        fd_ = -1;
    }
    Release();
    return error_;
}

void OutputFile::Abandon() { Release(); }

void OutputFile::Release() {
    place_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
    Unregister(slot_);
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    buffer_.clear();
}

std::string WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile file(path);
    file.Write(bytes.data(), bytes.size());
    return file.Commit();
}

std::string CheckOutputPath(const std::string& path) {
    OutputPlace p;
    Resolve(AT_FDCWD, path, p);
    if (!p.problem.empty()) return p.problem;
    if (std::string refused = Refused(path, p); !refused.empty()) return refused;
    // A new file too: it is made under another name and renamed into place, which an
    // append-only or immutable folder forbids.
    if (!Direct(p)) {
        if (std::string attributes = Attributes(path, p.folder.get(), p.name); !attributes.empty())
            return attributes;
    }
    // A stream the program was given is written through its own descriptor, whoever may
    // open it anew.
    const bool given = p.stream && std::any_of(std::begin(kGiven), std::end(kGiven), [&](int fd) {
                           struct stat st {};
                           return fstat(fd, &st) == 0 && SameFile(st, p.st);
                       });
    if (p.exists && !given && faccessat(p.folder.get(), p.name.c_str(), W_OK, AT_EACCESS) != 0)
        return CannotWrite(path, errno);
    if (Direct(p)) return {};
    if (p.exists) {
        // The kernel's sticky rule: in a shared folder only the file's owner, the folder's
        // owner or root may replace it.
        struct stat in {};
        if (fstat(p.folder.get(), &in) == 0 && (in.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
            p.st.st_uid != geteuid() && in.st_uid != geteuid())
            return path + " is " + UserName(p.st.st_uid) + "'s in the sticky folder " +
                   Folder(p.shown) + ", where only they may replace it";
    }
    // Only making a file there tells for sure (read-only mounts, permissions, quotas).
    std::string name;
    int slot = -1;
    bool unnamed = false;
    const int fd = MakeTemporary(p.folder.get(), 0600, name, slot, unnamed);
    if (fd < 0) {
        const int error = errno;
        if (p.exists && (error == EACCES || error == EPERM))
            return "cannot write " + path + ": its folder " + Folder(p.shown) +
                   " does not let this user make files (the file is replaced whole): " +
                   std::strerror(error);
        return CannotWrite(path, error);
    }
    close(fd);
    if (!unnamed) unlinkat(p.folder.get(), name.c_str(), 0);
    Unregister(slot);
    return {};
}

std::string FileIdentity(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string OutputIdentity(const std::string& path) {
    OutputPlace p;
    Resolve(AT_FDCWD, path, p);
    if (!p.problem.empty()) return "?" + path;
    // Each write to a terminal or /dev/null stands alone: two outputs may share one.
    if (p.exists && S_ISCHR(p.st.st_mode)) return {};
    if (p.exists) return std::to_string(p.st.st_dev) + ":" + std::to_string(p.st.st_ino);
    struct stat st {};
    if (fstat(p.folder.get(), &st) != 0) return "?" + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + p.name;
}

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& name) {
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 3);
    if (folder_ >= 0) slot_ = Register(folder_, name);
}

void RemovedOnSignal::Forget() {
    Unregister(slot_);
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}

void RemoveTemporaryFiles() noexcept {
    for (int i = 0; i < kSlots; ++i)
        if (g_in_use[i] != 0) unlinkat(g_folder[i], g_temporary[i], 0);
}

}  // namespace platform
