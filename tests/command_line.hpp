#pragma once
// The real program run as a user would run it: a folder of its own for each test, standard
// input, output and error as asked, limits, and a second user. What a run wrote is checked
// as it lies on disk.
#include <fcntl.h>
#include <gif_lib.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <png.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef HYPERCUBE_BINARY

namespace {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

enum class Input { kDevNull, kClosed, kZero };

struct Outcome {
    int exit_code = -1;  // -1 when killed by a signal
    std::string out;
    std::string err;
};

// How the program is started, beyond its arguments.
struct Launch {
    Input input = Input::kDevNull;
    std::string stdin_file{};   // when set, standard input reads this file
    std::string stdout_file{};  // when set, standard output goes there (e.g. /dev/full)
    rlim_t max_file_bytes = RLIM_INFINITY;
    bool file_limit_signals = false;  // leave SIGXFSZ as the shell does: the program must cope
    rlim_t max_address_space = RLIM_INFINITY;
    bool unprivileged = false;       // as nobody (from root only), through a copy of the binary
    bool copy = false;               // run the copy of the binary (Copy) rather than the build's
    std::string binary{};            // when set, the program run instead of the build's
    bool closed_pipe = false;        // standard output a pipe whose reader has gone
    std::string config_home{};       // $XDG_CONFIG_HOME, relative to the test's folder
    bool closed_outputs = false;     // standard output and error closed, as a careless caller may
    bool no_tmpfile = false;         // the kernel refuses O_TMPFILE, as a file system without it
    std::vector<std::string> env{};  // NAME=VALUE set for the run; "@root" in it: the test's folder
};

constexpr uid_t kNobody = 65534;

// From here on openat with O_TMPFILE fails as on a file system that has none (EOPNOTSUPP), for
// this process and what it runs. Safe between fork and exec.
inline bool RefuseTmpfile() {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
    constexpr std::uint32_t kTmpfileBit = 020000000;  // O_TMPFILE without O_DIRECTORY
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Each test gets a folder of its own: `work` is the program's current folder and holds only
// what it writes; standard output and error and any input files live beside it.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hypercube-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        work_ = root_ / "run";
        fs::create_directory(work_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    Outcome Run(const std::vector<std::string>& args, Input input = Input::kDevNull,
                rlim_t max_file_bytes = RLIM_INFINITY) {
        Launch launch;
        launch.input = input;
        launch.max_file_bytes = max_file_bytes;
        return Run(args, launch);
    }

    Outcome Run(const std::vector<std::string>& args, const Launch& launch) {
        return Wait(Start(args, launch));
    }

    pid_t Start(const std::vector<std::string>& args, const Launch& launch = {}) {
        const std::string out_path =
            launch.stdout_file.empty() ? (root_ / "stdout").string() : launch.stdout_file;
        const std::string err_path = (root_ / "stderr").string();
        const std::string work = work_.string();
        const std::string config_home =
            launch.config_home.empty() ? "" : (root_ / launch.config_home).string();
        std::vector<std::string> all{!launch.binary.empty()               ? launch.binary
                                     : launch.unprivileged || launch.copy ? Copy().string()
                                                                          : HYPERCUBE_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child's environment is made here: setenv may allocate, which is not safe
        // between fork and exec.
        std::vector<std::string> env;
        std::vector<std::string> set = launch.env;
        if (!config_home.empty()) set.push_back("XDG_CONFIG_HOME=" + config_home);
        for (std::string& e : set)
            for (std::size_t at; (at = e.find("@root")) != std::string::npos;)
                e.replace(at, 5, root_.string());
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& n) {
                return entry.substr(0, entry.find('=') + 1) == n.substr(0, n.find('=') + 1);
            });
            if (!replaced) env.emplace_back(*e);
        }
        env.insert(env.end(), set.begin(), set.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // In the child: only calls that are safe between fork and exec.
            if (chdir(work.c_str()) != 0) _exit(126);
            if (launch.input == Input::kClosed) {
                close(0);
            } else {
                const char* from = launch.input == Input::kZero ? "/dev/zero" : "/dev/null";
                if (!launch.stdin_file.empty()) from = launch.stdin_file.c_str();
                const int in = open(from, O_RDONLY);
                dup2(in, 0);
            }
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            if (launch.closed_pipe) {
                int ends[2];
                if (pipe(ends) != 0) _exit(126);
                close(ends[0]);
                out = ends[1];
            }
            dup2(out, 1);
            dup2(err, 2);
            if (launch.closed_outputs) {
                close(1);
                close(2);
            }
            if (launch.max_file_bytes != RLIM_INFINITY) {
                // A disk that fills up: writes past the limit fail instead of killing.
                if (!launch.file_limit_signals) signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{launch.max_file_bytes, launch.max_file_bytes};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (launch.max_address_space != RLIM_INFINITY) {
                const rlimit limit{launch.max_address_space, launch.max_address_space};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (launch.unprivileged &&
                (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
                _exit(125);
            if (launch.no_tmpfile && !RefuseTmpfile()) _exit(124);
            execve(argv[0], argv.data(), envp.data());
            constexpr char kCannotRun[] = "the test could not start the program: ";
            (void)!write(2, kCannotRun, sizeof kCannotRun - 1);
            (void)!write(2, argv[0], std::strlen(argv[0]));
            _exit(127);
        }
        return pid;
    }

    Outcome Wait(pid_t pid) {
        Outcome o;
        int status = 0;
        // A guard against a hang, not a measure of speed: a run that waits for ever fails.
        pid_t done = 0;
        for (int polls = 0; pid > 0 && polls < 6000; ++polls) {
            done = waitpid(pid, &status, WNOHANG);
            if (done != 0) break;
            usleep(10000);
        }
        if (pid > 0 && done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program never ended";
            return o;
        }
        if (pid < 0 || done != pid) {
            ADD_FAILURE() << "could not run " << HYPERCUBE_BINARY;
            return o;
        }
        if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
        o.out = ReadFile(root_ / "stdout");
        o.err = ReadFile(root_ / "stderr");
        return o;
    }

    // A copy of the program in a folder every user may reach (the build's may lie in a home
    // folder of mode 0700), made once a test; the test's folders are opened to others too.
    fs::path Copy() {
        const fs::path copy = root_ / "bin" / "hypercube";
        if (!fs::exists(copy)) {
            fs::create_directory(root_ / "bin");
            fs::copy_file(HYPERCUBE_BINARY, copy);
            // The window's module beside it, as in the build.
            const fs::path module =
                fs::path(HYPERCUBE_BINARY).parent_path() / "hypercube-window.so";
            if (fs::exists(module)) fs::copy_file(module, root_ / "bin" / module.filename());
            fs::permissions(root_,
                            fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            fs::permissions(root_ / "bin", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
            fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
        }
        return copy;
    }

    // How many files the run has open in `folder` that are not yet in place (unnamed, or under
    // a temporary name) and already hold some of their bytes: outputs on their way.
    static int BeingWritten(pid_t pid, const fs::path& folder) {
        int count = 0;
        std::error_code ec;
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const auto& e : fs::directory_iterator(fds, ec)) {
            std::error_code link_ec;
            const std::string to = fs::read_symlink(e.path(), link_ec).string();
            if (to.rfind(folder.string() + "/", 0) != 0) continue;
            const bool unfinished = to.find(" (deleted)") != std::string::npos ||
                                    to.find("/.hypercube-") != std::string::npos;
            struct stat st {};
            if (unfinished && stat(e.path().c_str(), &st) == 0 && st.st_size > 0) ++count;
        }
        return count;
    }

    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path root_;
    fs::path work_;
};

// A whole PNG: it decodes, and nothing follows its end chunk.
inline ::testing::AssertionResult IsWholePng(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    if (bytes.size() < kEnd.size() || bytes.compare(bytes.size() - kEnd.size(), kEnd.size(), kEnd))
        return ::testing::AssertionFailure() << path << " does not end with IEND";
    if (bytes.find("IEND") + 8 != bytes.size())
        return ::testing::AssertionFailure() << path << " has a second IEND";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return ::testing::AssertionFailure() << path << ": " << image.message;
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return ::testing::AssertionFailure() << path << ": " << image.message;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult IsWholeGif(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return ::testing::AssertionFailure() << path << " is no GIF";
    const bool read = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    DGifCloseFile(gif, &error);
    if (!read) return ::testing::AssertionFailure() << path << " does not decode";
    return ::testing::AssertionSuccess();
}

inline bool IsTrace(const std::string& text) {
    const auto lines = Lines(text);
    return !lines.empty() && lines.front() == "0 screen 640x200" &&
           lines.back().find(" end 0") != std::string::npos;
}

}  // namespace

#endif  // HYPERCUBE_BINARY
