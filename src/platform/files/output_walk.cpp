#include "platform/files/output_walk.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/output_file.hpp"

namespace platform::walk {

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

std::string CannotWrite(const std::string& path, int error_number) {
    return "cannot write " + path + ": " + std::strerror(error_number);
}

std::string UserName(uid_t uid) {
    std::array<char, 4096> text{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, text.data(), text.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "user " + std::to_string(uid);
}

// A folder held open: for reading where we may (so it can be synced), else as a path only.
int OpenFolder(int at, const std::string& folder) {
    const int fd = openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool OnProc(int folder) {
    struct statfs fs {};
    return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

bool SharedSticky(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

namespace {

// The names of a path in order; "dir/" ends in ".", the folder itself.
void PushNames(std::string_view path, std::vector<std::string>& names, std::size_t at) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i <= path.size();) {
        const std::size_t slash = std::min(path.find('/', i), path.size());
        if (slash > i) parts.emplace_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    if (!path.empty() && path.back() == '/') parts.emplace_back(".");
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), parts.begin(), parts.end());
}

// The kernel's rule for links in a shared sticky folder (/tmp): one is followed only when it
// is the user's own or the folder owner's, so no one else can point our output at a file of
// ours. Empty when the link may be followed.
std::string LinkRefused(int in_folder, const std::string& link, const std::string& folder,
                        const struct stat& st) {
    struct stat in {};
    if (fstat(in_folder, &in) != 0 || !SharedSticky(in) || st.st_uid == geteuid() ||
        st.st_uid == in.st_uid)
        return {};
    return link + " is a link of " + UserName(st.st_uid) + " in " +
           (folder.empty() ? std::string(".") : folder) + ", a shared folder of " +
           UserName(in.st_uid) + "; such a link is not followed";
}

// The process's own descriptors are links into /proc that name pipes, terminals or files
// already open; only the kernel can follow them.
void TakeStream(Fd& here, const std::string& name, const std::string& shown, OutputPlace& p) {
    p.shown = shown;
    p.name = name;
    p.folder.reset(here.release());
    if (fstatat(p.folder.get(), name.c_str(), &p.st, 0) != 0) {
        p.problem = CannotWrite(p.shown, errno);
        return;
    }
    p.exists = true;
    p.stream = !S_ISDIR(p.st.st_mode);
}

// Where the walk stands: the folder held, as the messages show it, the names still to walk,
// and the links passed.
struct Walk {
    Fd& here;
    std::string& where;
    std::vector<std::string>& names;
    int& links;
};

// A link met at names[i]: checked by the rules where it stands, then its text takes its
// place among the names to walk, from its folder (or from / for an absolute one). False, with
// the problem noted, when it may not be followed.
bool FollowLink(Walk w, std::size_t i, int link, const struct stat& st, const std::string& shown,
                const std::string& path, bool own_links_only, OutputPlace& p) {
    if (w.links == kMaxLinks) {
        p.problem = CannotWrite(path, ELOOP);
        return false;
    }
    ++w.links;
    if (std::string refused = LinkRefused(w.here.get(), shown, w.where, st); !refused.empty()) {
        p.problem = std::move(refused);
        return false;
    }
    if (own_links_only && st.st_uid != geteuid() && st.st_uid != 0) {
        p.problem = shown + " is a link of " + UserName(st.st_uid) +
                    ", which a file of this user's own is never reached through";
        return false;
    }
    std::array<char, PATH_MAX + 1> text{};
    const ssize_t n = readlinkat(link, "", text.data(), PATH_MAX);
    if (n <= 0) {
        p.problem = CannotWrite(shown, n < 0 ? errno : ENOENT);
        return false;
    }
    const std::string to(text.data(), static_cast<std::size_t>(n));
    if (to.front() == '/') {
        w.here.reset(openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        w.where.assign(1, '/');
    }
    const std::size_t before = w.names.size();
    PushNames(to, w.names, i + 1);
    if (w.names.size() == before)
        w.names.insert(w.names.begin() + static_cast<std::ptrdiff_t>(i) + 1, ".");
    p.shown = to;
    return true;
}

}  // namespace

void Resolve(int at, const std::string& path, OutputPlace& p, bool own_links_only) {
    p.shown = path;
    if (path.empty()) {
        p.problem = "an empty file name";
        return;
    }
    const bool absolute = path.front() == '/';
    Fd here(
        openat(absolute ? AT_FDCWD : at, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (here.get() < 0) {
        p.problem = CannotWrite(path, errno);
        return;
    }
    std::string where = absolute ? "/" : "";  // the folder held, as the messages show it
    std::vector<std::string> names;
    PushNames(path, names, 0);
    if (names.empty()) names.emplace_back(".");
    int links = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string shown = Joined(where, name);
        const bool last = i + 1 == names.size();
        if (last && OnProc(here.get())) return TakeStream(here, name, shown, p);
        Fd next(openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (next.get() < 0 || fstat(next.get(), &st) != 0) {
            const int error = errno;
            if (last && error == ENOENT) {
                p.shown = shown;
                p.name = name;
                break;  // a new file
            }
            if (error == ENOENT)
                p.problem = "folder " + shown + " does not exist";
            else
                p.problem = CannotWrite(shown, error);
            return;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!FollowLink({here, where, names, links}, i, next.get(), st, shown, path,
                            own_links_only, p))
                return;
            continue;
        }
        if (last) {
            p.shown = shown;
            p.name = name;
            p.st = st;
            p.exists = true;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            p.problem = shown + " is a file, not a folder";
            return;
        }
        here.reset(next.release());
        where = shown;
    }
    // The last folder held for reading where we may, so it can be synced.
    const int folder = OpenFolder(here.get(), ".");
    if (folder < 0) {
        p.problem = CannotWrite(path, errno);
        return;
    }
    p.folder.reset(folder);
}

}  // namespace platform::walk

namespace platform {

using walk::CannotWrite;
using walk::Fd;
using walk::Folder;
using walk::Joined;
using walk::OpenFolder;
using walk::Resolve;
using walk::UserName;

std::string PrivateFileProblem(const std::string& path, int levels, bool& exists) {
    exists = false;
    OutputPlace p;
    Resolve(AT_FDCWD, path, p, true);
    if (!p.problem.empty()) {
        // A folder not made yet holds no file, and is made the user's own when it is.
        if (p.problem.rfind("folder ", 0) == 0 &&
            p.problem.find(" does not exist") != std::string::npos)
            return {};
        return p.problem;
    }
    Fd folder(fcntl(p.folder.get(), F_DUPFD_CLOEXEC, 3));
    std::string shown = Folder(p.shown);
    for (int level = 0; level < levels && folder.get() >= 0; ++level) {
        struct stat st {};
        if (fstat(folder.get(), &st) != 0) return CannotWrite(shown, errno);
        if (st.st_uid != geteuid() && st.st_uid != 0)
            return "its folder " + shown + " is " + UserName(st.st_uid) +
                   "'s; only a folder of this user's own or root's is used";
        // A group's write is another user's, unless the group is the user's own (as a umask
        // of 002 leaves a user's private group).
        if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != getegid()))
            return "its folder " + shown +
                   " may be written by other users; only a folder no one else may write is used";
        folder.reset(openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        shown = shown.find('/') != std::string::npos ? Folder(shown) : Joined(shown, "..");
    }
    if (!p.exists) return {};
    if (p.st.st_uid != geteuid() && p.st.st_uid != 0)
        return "it is " + UserName(p.st.st_uid) + "'s, not this user's own";
    exists = true;
    return {};
}

int HoldOutputFolder(const std::string& path, std::string& problem) {
    OutputPlace p;
    Resolve(AT_FDCWD, path, p);
    problem = p.problem;
    if (!problem.empty()) return -1;
    if (!p.exists) {
        problem = "folder " + path + " does not exist";
        return -1;
    }
    if (!S_ISDIR(p.st.st_mode)) {
        problem = path + " is not a folder";
        return -1;
    }
    const int fd = OpenFolder(p.folder.get(), p.name);
    if (fd < 0) problem = CannotWrite(path, errno);
    return fd;
}

}  // namespace platform
