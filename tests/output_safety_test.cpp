// What another user, a full disk, a closed pipe or a signal can do to the program's outputs and
// inputs: one row a way of turning an output against its user, each run as the test's own
// user and, from root, as nobody through a copy of the binary. Where a run is refused or fails,
// what stood there is checked to be intact, as it lies on disk.
#include <acl/libacl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <functional>

#include "command_line.hpp"
#include "platform/start/options.hpp"

#ifdef HYPERCUBE_BINARY

namespace {

constexpr uid_t kDaemon = 1;

enum class As { kSelf, kAsNobody };

// Who is who in a row: the user the program runs as, a user who may not redirect its outputs
// and the owner of a shared folder.
struct Scene {
    fs::path work;
    fs::path root;
    uid_t runner = 0;
    uid_t stranger = 0;
    uid_t folder_owner = 0;

    // A file or link of the runner's, made by the test.
    void Own(const fs::path& path) const {
        if (runner != geteuid()) {
            EXPECT_EQ(lchown(path.c_str(), runner, runner), 0) << path;
        }
    }
    void Write(const fs::path& path, const std::string& text) const {
        WriteFile(path, text);
        Own(path);
    }
};

std::string NameOf(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

struct Row {
    const char* name;
    std::vector<As> runners;  // who the row runs as
    bool needs_root;          // the case cannot exist without root (attributes, others' files)
    std::function<void(const Scene&)> prepare;
    std::vector<std::string> args;  // "@self": the binary that runs
    int exit_code;
    std::vector<std::string> says;  // parts standard error must hold
    std::function<void(const Scene&, const Outcome&)> check;
    Launch launch{};
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const std::vector<As> kBoth{As::kSelf, As::kAsNobody};

class Attack : public CommandLine, public ::testing::WithParamInterface<std::tuple<Row, As>> {};

TEST_P(Attack, LeavesTheUserUnharmed) {
    const auto& [row, as] = GetParam();
    if (as == As::kAsNobody && geteuid() != 0) GTEST_SKIP() << "root only: running as nobody";
    if (row.needs_root && geteuid() != 0)
        GTEST_SKIP() << "root only: the case cannot exist without it";
    Scene scene;
    scene.work = work_;
    scene.root = root_;
    scene.runner = as == As::kAsNobody ? kNobody : geteuid();
    scene.stranger = scene.runner == 0 ? kNobody : 0;
    // From root the shared folder is a third user's; a plain user can only own it.
    scene.folder_owner = scene.runner == 0 ? 0 : geteuid() == 0 ? kDaemon : scene.runner;
    Launch launch = row.launch;
    launch.unprivileged = as == As::kAsNobody;
    std::vector<std::string> args;
    for (const std::string& a : row.args) {
        if (a == "@self") {
            launch.copy = true;
            args.push_back(Copy().string());
        } else {
            args.push_back(a);
        }
    }
    if (launch.unprivileged) {
        Copy();
        ASSERT_EQ(chown(work_.c_str(), kNobody, kNobody), 0);
    }
    if (row.prepare) row.prepare(scene);
    const Outcome o = Run(args, launch);
    EXPECT_EQ(o.exit_code, row.exit_code) << o.err;
    for (const std::string& part : row.says)
        EXPECT_TRUE(Contains(o.err, part)) << "no \"" << part << "\" in: " << o.err;
    // Nothing unfinished is ever left behind, named or not.
    for (const auto& e : fs::recursive_directory_iterator(work_))
        EXPECT_EQ(e.path().filename().string().rfind(".hypercube-", 0), std::string::npos)
            << e.path();
    // No byte of standard error reaches the terminal as a control.
    for (const char c : o.err)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20)
            << "control byte in: " << o.err;
    if (row.check) row.check(scene, o);
}

// A folder every user may make files in, as /tmp: sticky, owned by `owner`.
fs::path SharedFolder(const Scene& s) {
    const fs::path shared = s.work / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    if (s.folder_owner != geteuid()) {
        EXPECT_EQ(chown(shared.c_str(), s.folder_owner, 0), 0);
    }
    return shared;
}

// The runner's secret, which no output may reach.
void PlantSecret(const Scene& s) {
    fs::create_directory(s.work / "victim");
    s.Own(s.work / "victim");
    s.Write(s.work / "victim" / "secret.conf", "secret");
    fs::permissions(s.work / "victim" / "secret.conf",
                    fs::perms::owner_read | fs::perms::owner_write);
}

void ExpectSecretIntact(const Scene& s) {
    EXPECT_EQ(ReadFile(s.work / "victim" / "secret.conf"), "secret");
}

void SetAttribute(const fs::path& path, int flag, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << path;
    int flags = 0;
    ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0) << path;
    flags = on ? flags | flag : flags & ~flag;
    ASSERT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << path << ": " << std::strerror(errno);
    close(fd);
}

std::string AclText(const fs::path& path) {
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return "no ACL";
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string out = text != nullptr ? text : "?";
    acl_free(text);
    acl_free(acl);
    return out;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A block device the runner could write if it were not refused: root makes one of its own
// (a loop device number nothing is attached to); anyone else has the system's.
fs::path BlockDevice(const Scene& s) {
    if (geteuid() == 0) {
        const fs::path node = s.work / "disk";
        EXPECT_EQ(mknod(node.c_str(), S_IFBLK | 0666, makedev(7, 250)), 0);
        return node;
    }
    for (const auto& e : fs::directory_iterator("/dev"))
        if (e.is_block_file()) return e.path();
    return "/dev/no-block-device";
}

const std::string kLongKeys = std::string(1, 'X') + std::string(100, '1') + "XCCCCCCCC";

const Row kRows[] = {
    // 1. Another user's link in a shared folder does not redirect the output.
    Row{"LinkOfAnotherUserInASharedFolder",
        kBoth,
        true,
        [](const Scene& s) {
            PlantSecret(s);
            const fs::path shared = SharedFolder(s);
            fs::create_symlink("../victim/secret.conf", shared / "shot.png");
            EXPECT_EQ(lchown((shared / "shot.png").c_str(), s.stranger, s.stranger), 0);
        },
        {"--headless", "--keys", "1", "--screenshot", "shared/shot.png"},
        2,
        {"--screenshot", "not followed"},
        [](const Scene& s, const Outcome& o) {
            ExpectSecretIntact(s);
            EXPECT_TRUE(fs::is_symlink(s.work / "shared" / "shot.png"));
            EXPECT_TRUE(Contains(o.err, "link of " + NameOf(s.stranger))) << o.err;
            EXPECT_TRUE(Contains(o.err, "shared folder of " + NameOf(s.folder_owner))) << o.err;
        }},
    // ... while one's own link there is followed, as the kernel follows it.
    Row{"OwnLinkInASharedFolderIsFollowed",
        kBoth,
        false,
        [](const Scene& s) {
            PlantSecret(s);
            const fs::path shared = SharedFolder(s);
            fs::create_symlink("../victim/secret.conf", shared / "shot.png");
            s.Own(shared / "shot.png");
        },
        {"--headless", "--keys", "1", "--screenshot", "shared/shot.png"},
        0,
        {},
        [](const Scene& s, const Outcome& o) {
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(IsWholePng(s.work / "victim" / "secret.conf"));
        }},
    Row{"ABlockDeviceIsNeverWritten",
        kBoth,
        false,
        [](const Scene& s) { fs::create_symlink(BlockDevice(s), s.work / "shot.png"); },
        {"--headless", "--keys", "1", "--screenshot", "shot.png"},
        2,
        {"--screenshot", "block device"},
        [](const Scene& s, const Outcome&) { EXPECT_TRUE(fs::is_symlink(s.work / "shot.png")); }},
    // 2. A hard-linked target is replaced whole or not at all; its other names keep
    // the earlier contents and stay one file.
    Row{"HardLinkedTargetOnAFullDisk",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "trace.txt", "earlier");
            fs::create_hard_link(s.work / "trace.txt", s.work / "other.txt");
        },
        {"--headless", "--keys", kLongKeys, "--trace", "trace.txt"},
        3,
        {"cannot write trace.txt", "File too large"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.work / "trace.txt"), "earlier");
            EXPECT_TRUE(fs::equivalent(s.work / "trace.txt", s.work / "other.txt"));
        },
        Launch{.max_file_bytes = 4096, .file_limit_signals = true}},
    Row{"HardLinkedTargetIsReplacedAndSaysSo",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "trace.txt", "earlier");
            fs::create_hard_link(s.work / "trace.txt", s.work / "other.txt");
        },
        {"--headless", "--keys", "X11XC", "--trace", "trace.txt"},
        0,
        {"trace.txt", "other name (a hard link) keeps the earlier contents"},
        [](const Scene& s, const Outcome& o) {
            EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
            EXPECT_TRUE(IsTrace(ReadFile(s.work / "trace.txt")));
            EXPECT_EQ(ReadFile(s.work / "other.txt"), "earlier");
            EXPECT_EQ(fs::hard_link_count(s.work / "other.txt"), 1u);
        }},
    // 3. The settings file: a plain file, short, read without waiting.
    Row{"EndlessZerosAsTheSettingsFile",
        kBoth,
        false,
        nullptr,
        {"--headless", "--config", "/dev/zero", "--keys", "1", "--screenshot", "a.png"},
        2,
        {"settings file /dev/zero: not a plain file"},
        [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.work / "a.png")); }},
    Row{"RandomBytesAsTheSettingsFile",
        kBoth,
        false,
        nullptr,
        {"--headless", "--config", "/dev/urandom", "--keys", "1"},
        2,
        {"settings file /dev/urandom: not a plain file"},
        nullptr},
    Row{"AFifoAsTheDefaultSettingsFile",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_directories(s.root / "config" / "hypercube");
            ASSERT_EQ(mkfifo((s.root / "config" / "hypercube" / "hypercube.ini").c_str(), 0666), 0);
        },
        {"--keys", "1"},
        2,
        {"settings file ", "hypercube.ini: not a plain file"},
        nullptr,
        Launch{.config_home = "config"}},
    Row{"AFolderAsTheDefaultSettingsFile",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_directories(s.root / "config" / "hypercube" / "hypercube.ini");
        },
        {"--keys", "1"},
        2,
        {"settings file ", "hypercube.ini: a folder, not a settings file"},
        [](const Scene&, const Outcome& o) { EXPECT_FALSE(Contains(o.err, "--config")) << o.err; },
        Launch{.config_home = "config"}},
    Row{"AHugeSettingsFile",
        kBoth,
        false,
        [](const Scene& s) {
            std::string text;
            for (int i = 0; i < 100000; ++i) text += "scale = 3\n";
            s.Write(s.work / "big.ini", text);
        },
        {"--headless", "--config", "big.ini", "--keys", "1"},
        2,
        {"settings file big.ini: longer than a settings file may be (64 KiB)"},
        nullptr},
    Row{"AHugeValueInTheSettingsFile",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "long.ini", "palette = " + std::string(3000, 'g') + "\n");
        },
        {"--headless", "--config", "long.ini", "--keys", "1"},
        2,
        {"long.ini:1: ", "ggg..."},
        [](const Scene&, const Outcome& o) { EXPECT_LT(o.err.size(), 400u) << o.err.size(); }},
    Row{"ABrokenSettingsFileNeverStopsTheHelp",
        kBoth,
        false,
        nullptr,
        {"--config", "/dev/zero", "--help"},
        0,
        {},
        [](const Scene&, const Outcome& o) { EXPECT_TRUE(Contains(o.out, "--config")); }},
    Row{"ABrokenSettingsFileNeverStopsTheVersion",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_directories(s.root / "config" / "hypercube" / "hypercube.ini");
        },
        {"--version"},
        0,
        {},
        [](const Scene&, const Outcome& o) { EXPECT_TRUE(Contains(o.out, "Licence")); },
        Launch{.config_home = "config"}},
    // A key file at its limit, with the final line end the manual lets it have (Esc first, so
    // the run is short).
    Row{"AKeyFileOfExactlyTheLimit",
        kBoth,
        false,
        [](const Scene& s) {
            std::string keys(platform::kMaxKeyScriptBytes, 'Z');
            keys[0] = '\x1b';
            keys.append("\r\n");
            s.Write(s.work / "full.keys", keys);
        },
        {"--headless", "--keys-file", "full.keys"},
        0,
        {},
        nullptr},
    // The line about the other names follows the message rule too.
    Row{"HardLinkedTargetWithAControlInItsName",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "t\x1b]0;x\x07.txt", "earlier");
            fs::create_hard_link(s.work / "t\x1b]0;x\x07.txt", s.work / "other.txt");
        },
        {"--headless", "--keys", "1", "--trace", "t\x1b]0;x\x07.txt"},
        0,
        {"t%1B]0;x%07.txt was replaced"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.work / "other.txt"), "earlier");
        }},
    // 4. The ACL stays whole and the group gains nothing; set-ID bits are dropped.
    Row{"PermissionsAndAclKeptWhole",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "out.png", "earlier");
            acl_t acl = acl_from_text("u::rw-,u:nobody:rw-,g::r--,g:daemon:r--,m::rw-,o::r--");
            ASSERT_NE(acl, nullptr);
            ASSERT_EQ(acl_set_file((s.work / "out.png").c_str(), ACL_TYPE_ACCESS, acl), 0)
                << std::strerror(errno);
            acl_free(acl);
            s.Write(s.work / "trace.txt", "earlier");
            ASSERT_EQ(chmod((s.work / "trace.txt").c_str(), 06754), 0);
        },
        {"--headless", "--keys", "1", "--screenshot", "out.png", "--trace", "trace.txt"},
        0,
        {},
        [](const Scene& s, const Outcome& o) {
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(IsWholePng(s.work / "out.png"));
            EXPECT_EQ(AclText(s.work / "out.png"),
                      "user::rw-,user:nobody:rw-,group::r--,group:daemon:r--,mask::rw-,"
                      "other::r--");
            EXPECT_EQ(ModeOf(s.work / "out.png"), 0664u);
            EXPECT_TRUE(IsTrace(ReadFile(s.work / "trace.txt")));
            EXPECT_EQ(ModeOf(s.work / "trace.txt"), 0754u);
            EXPECT_EQ(AclText(s.work / "trace.txt"), "user::rwx,group::r-x,other::r--");
        }},
    // 5. No output may overwrite an input: the key file, the settings file, the program.
    Row{"TheKeyFileIsNoOutput",
        kBoth,
        false,
        [](const Scene& s) { s.Write(s.work / "k", "X1111XC"); },
        {"--headless", "--keys-file", "k", "--trace", "k"},
        2,
        {"--trace", "k is an input"},
        [](const Scene& s, const Outcome&) { EXPECT_EQ(ReadFile(s.work / "k"), "X1111XC"); }},
    Row{"TheSettingsFileIsNoOutput",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "c", "scale = 2\n");
            fs::create_symlink("c", s.work / "c-link");
        },
        {"--headless", "--config", "c", "--keys", "1", "--screenshot", "c-link"},
        2,
        {"--screenshot", "is an input"},
        [](const Scene& s, const Outcome&) { EXPECT_EQ(ReadFile(s.work / "c"), "scale = 2\n"); }},
    Row{"TheProgramIsNoOutput",
        kBoth,
        false,
        // The runner's own copy, which it could write were it not the program.
        [](const Scene& s) { s.Own(s.root / "bin" / "hypercube"); },
        {"--headless", "--keys", "1", "--gif", "@self"},
        2,
        {"--gif", "is an input"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.root / "bin" / "hypercube"), ReadFile(HYPERCUBE_BINARY));
        }},
    // 6. A pipe closed by its reader is a failed write, with its message and code.
    Row{"AClosedPipeIsAFailedWrite",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_symlink("/proc/self/fd/1", s.work / "out");
            s.Own(s.work / "out");
        },
        {"--headless", "--keys", "X11XC", "--gif", "out", "--screenshot", "shot.png"},
        3,
        {"cannot write out: Broken pipe"},
        [](const Scene& s, const Outcome& o) {
            EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
            EXPECT_TRUE(IsWholePng(s.work / "shot.png"));
        },
        Launch{.closed_pipe = true}},
    Row{"HelpIntoAClosedPipe",
        kBoth,
        false,
        nullptr,
        {"--help"},
        3,
        {"cannot write the help: Broken pipe"},
        nullptr,
        Launch{.closed_pipe = true}},
    Row{"VersionIntoAClosedPipe",
        kBoth,
        false,
        nullptr,
        {"--version"},
        3,
        {"cannot write the version: Broken pipe"},
        nullptr,
        Launch{.closed_pipe = true}},
    // 9. A message shows what the user gave cut short and with its control bytes escaped,
    // wherever it came from.
    Row{"TerminalControlInAnAdapterName",
        kBoth,
        false,
        nullptr,
        {"--headless", "--adapter", "\x1b]0;owned\x07\x1b[2J"},
        2,
        {"--adapter: unknown adapter \"%1B]0;owned%07%1B[2J\""},
        nullptr},
    Row{"TerminalControlInAKeyScript",
        kBoth,
        false,
        [](const Scene& s) { s.Write(s.work / "k", "12<\x1b[31mred>"); },
        {"--headless", "--keys-file", "k"},
        2,
        {"unknown key name <%1B[31mred>"},
        nullptr},
    Row{"TerminalControlInTheSettingsFile",
        kBoth,
        false,
        [](const Scene& s) { s.Write(s.work / "c.ini", "palette = \x1b]2;x\x07\n"); },
        {"--headless", "--config", "c.ini", "--keys", "1"},
        2,
        {"c.ini:1: ", "%1B]2;x%07"},
        nullptr},
    Row{"AHugeValueOnTheCommandLine",
        kBoth,
        false,
        nullptr,
        {"--headless", "--adapter", std::string(120000, 'a')},
        2,
        {"--adapter: unknown adapter \"" + std::string(80, 'a') + "...\""},
        [](const Scene&, const Outcome& o) { EXPECT_LT(o.err.size(), 300u) << o.err.size(); }},
    // 7. What can be known before the run is refused before it, every output at once.
    Row{"AnotherUsersFileInAStickyFolder",
        {As::kAsNobody},
        true,
        [](const Scene& s) {
            const fs::path shared = SharedFolder(s);
            WriteFile(shared / "out.png", "theirs");
            fs::permissions(shared / "out.png", fs::perms::all);
            EXPECT_EQ(chown((shared / "out.png").c_str(), s.stranger, s.stranger), 0);
        },
        {"--headless", "--keys", "1", "--screenshot", "shared/out.png"},
        2,
        {"--screenshot", "only they may replace it"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.work / "shared" / "out.png"), "theirs");
        }},
    // A file the user may write in a folder that lets them make none: the folder is named.
    Row{"AFolderThatRefusesWhereTheFileWouldNot",
        {As::kAsNobody},
        true,
        [](const Scene& s) {
            fs::create_directory(s.work / "closed");
            s.Write(s.work / "closed" / "out.png", "earlier");
            fs::permissions(s.work / "closed" / "out.png", fs::perms::all);
            EXPECT_EQ(chown((s.work / "closed").c_str(), s.stranger, s.stranger), 0);
            fs::permissions(s.work / "closed", fs::perms::owner_all | fs::perms::group_read |
                                                   fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec);
        },
        {"--headless", "--keys", "1", "--screenshot", "closed/out.png"},
        2,
        {"--screenshot", "its folder closed does not let this user make files"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.work / "closed" / "out.png"), "earlier");
        }},
    Row{"AnAppendOnlyFile",
        kBoth,
        true,
        [](const Scene& s) {
            s.Write(s.work / "trace.txt", "earlier");
            SetAttribute(s.work / "trace.txt", FS_APPEND_FL, true);
        },
        {"--headless", "--keys", "1", "--trace", "trace.txt"},
        2,
        {"--trace", "append-only"},
        [](const Scene& s, const Outcome&) {
            SetAttribute(s.work / "trace.txt", FS_APPEND_FL, false);
            EXPECT_EQ(ReadFile(s.work / "trace.txt"), "earlier");
        }},
    Row{"AnImmutableFile",
        kBoth,
        true,
        [](const Scene& s) {
            s.Write(s.work / "out.gif", "earlier");
            SetAttribute(s.work / "out.gif", FS_IMMUTABLE_FL, true);
        },
        {"--headless", "--keys", "1", "--gif", "out.gif"},
        2,
        {"--gif", "immutable"},
        [](const Scene& s, const Outcome&) {
            SetAttribute(s.work / "out.gif", FS_IMMUTABLE_FL, false);
            EXPECT_EQ(ReadFile(s.work / "out.gif"), "earlier");
        }},
    Row{"EveryBadOutputTogether",
        kBoth,
        false,
        [](const Scene& s) { s.Write(s.work / "afile", "x"); },
        {"--headless", "--keys", "1", "--screenshot", "missing/a.png", "--gif", "afile/b.gif",
         "--trace", "trace.txt"},
        2,
        {"--screenshot: folder missing does not exist", "--gif: afile is a file"},
        [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.work / "trace.txt")); }},
};

// Each row once for every user it is a case for.
std::vector<std::tuple<Row, As>> Cases() {
    std::vector<std::tuple<Row, As>> cases;
    for (const Row& row : kRows)
        for (const As as : row.runners) cases.emplace_back(row, as);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Attack, ::testing::ValuesIn(Cases()), [](const auto& tc) {
    return std::string(std::get<0>(tc.param).name) +
           (std::get<1>(tc.param) == As::kSelf ? "_AsSelf" : "_AsNobody");
});

// 8. A folder renamed during the run holds nothing unfinished at the end: the files are made
// in the folder held open, wherever it has gone.
class Renamed : public CommandLine {};

TEST_F(Renamed, AFolderRenamedDuringTheRunKeepsNothingUnfinished) {
    fs::create_directory(work_ / "out");
    const std::string keys =
        std::string(1, 'X') + std::string(150, '1') + "X" + std::string(300, 'C');
    WriteFile(root_ / "long.keys", keys);
    const pid_t pid = Start({"--headless", "--keys-file", (root_ / "long.keys").string(), "--gif",
                             "out/anim.gif", "--trace", "out/trace.txt"});
    bool streaming = false;
    for (int polls = 0; polls < 20000 && !streaming; ++polls) {
        streaming = BeingWritten(pid, work_ / "out") == 2;
        if (!streaming) usleep(1000);
    }
    EXPECT_TRUE(streaming) << "the trace and the GIF were not written as they were made";
    fs::rename(work_ / "out", work_ / "moved");
    kill(pid, SIGTERM);
    const Outcome o = Wait(pid);
    EXPECT_EQ(o.exit_code, 128 + SIGTERM) << o.err;
    EXPECT_TRUE(fs::is_empty(work_ / "moved"));
    EXPECT_EQ(Written(), std::vector<std::string>{"moved"});
}

}  // namespace

#endif  // HYPERCUBE_BINARY
