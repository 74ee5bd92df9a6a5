// What another user, a full disk, a closed pipe or a signal can do to the program's outputs and
// inputs: one row a way of turning an output against its user, each run as the test's own
// user and, from root, as nobody through a copy of the binary. Where a run is refused or fails,
// what stood there is checked to be intact, as it lies on disk.
#include <acl/libacl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <functional>
#include <iterator>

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
        } else if (a == "@module") {
            launch.copy = true;
            args.push_back((Copy().parent_path() / "hypercube-window.so").string());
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

// l1 -> l2 -> ... -> l<count> -> out.png, every link the runner's.
void LinkChain(const Scene& s, int count) {
    for (int i = 1; i <= count; ++i) {
        const fs::path link = s.work / ("l" + std::to_string(i));
        fs::create_symlink(i == count ? "out.png" : "l" + std::to_string(i + 1), link);
        s.Own(link);
    }
}

// The window on SDL's drivers that need no display or sound card, its state kept in the test's
// folder.
const Launch kWindow{
    .env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_STATE_HOME=@root/state"}};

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
    // 10. A link in a folder part of the path is checked as one in the last part: another
    // user's in a shared folder is refused wherever it stands, for every output.
    Row{"ALinkToAFolderInASharedFolder",
        kBoth,
        true,
        [](const Scene& s) {
            PlantSecret(s);
            const fs::path shared = SharedFolder(s);
            fs::create_symlink(s.work / "victim", shared / "d");
            EXPECT_EQ(lchown((shared / "d").c_str(), s.stranger, s.stranger), 0);
            fs::create_directory(s.work / "sub");
            s.Own(s.work / "sub");
        },
        {"--headless", "--keys", "1", "--trace", "shared/d/notes.txt", "--screenshot",
         "sub/../shared/d/secret.conf", "--gif", "./shared/d/anim.gif"},
        2,
        {"--trace: shared/d is a link of", "--screenshot: sub/../shared/d is a link of",
         "--gif: ./shared/d is a link of", "not followed"},
        [](const Scene& s, const Outcome&) {
            ExpectSecretIntact(s);
            EXPECT_EQ(std::distance(fs::directory_iterator(s.work / "victim"),
                                    fs::directory_iterator()),
                      1);
            EXPECT_TRUE(fs::is_symlink(s.work / "shared" / "d"));
        }},
    Row{"ALinkToAFolderAsTheCaptureFolder",
        kBoth,
        true,
        [](const Scene& s) {
            PlantSecret(s);
            const fs::path shared = SharedFolder(s);
            fs::create_symlink("../victim", shared / "d");
            EXPECT_EQ(lchown((shared / "d").c_str(), s.stranger, s.stranger), 0);
        },
        {"--headless", "--keys", "1", "--capture-dir", "shared/d"},
        2,
        {"--capture-dir", "shared/d is a link of", "not followed"},
        [](const Scene& s, const Outcome&) { ExpectSecretIntact(s); }},
    // A link into a folder that is not there is refused, and stays a link.
    Row{"ALinkIntoAMissingFolder",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_symlink("nowhere/shot.png", s.work / "shot.png");
            s.Own(s.work / "shot.png");
        },
        {"--headless", "--keys", "1", "--screenshot", "shot.png"},
        2,
        {"--screenshot", "folder nowhere does not exist"},
        [](const Scene& s, const Outcome&) {
            EXPECT_TRUE(fs::is_symlink(s.work / "shot.png"));
            EXPECT_FALSE(fs::exists(s.work / "nowhere"));
        }},
    // As many links as the kernel follows are followed, and one more is not.
    Row{"FortyLinksAreFollowed",
        kBoth,
        false,
        [](const Scene& s) { LinkChain(s, 40); },
        {"--headless", "--keys", "1", "--screenshot", "l1"},
        0,
        {},
        [](const Scene& s, const Outcome& o) {
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(IsWholePng(s.work / "out.png"));
            EXPECT_TRUE(fs::is_symlink(s.work / "l1"));
        }},
    Row{"FortyOneLinksAreNot",
        kBoth,
        false,
        [](const Scene& s) { LinkChain(s, 41); },
        {"--headless", "--keys", "1", "--screenshot", "l1"},
        2,
        {"--screenshot", "Too many levels of symbolic links"},
        [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.work / "out.png")); }},
    // 11. Another user's FIFO in a shared folder is refused before the run; a FIFO no one
    // reads, and a socket, never hold the run up.
    Row{"AnotherUsersFifoInASharedFolder",
        kBoth,
        true,
        [](const Scene& s) {
            const fs::path shared = SharedFolder(s);
            for (const char* name : {"a.gif", "b.png"}) {
                ASSERT_EQ(mkfifo((shared / name).c_str(), 0666), 0);
                fs::permissions(shared / name, fs::perms::all);
                EXPECT_EQ(lchown((shared / name).c_str(), s.stranger, s.stranger), 0);
            }
        },
        {"--headless", "--keys", "1", "--gif", "shared/a.gif", "--screenshot", "shared/b.png"},
        2,
        {"--gif: shared/a.gif is a FIFO of", "--screenshot: shared/b.png is a FIFO of"},
        nullptr},
    Row{"AFifoNoOneReads",
        kBoth,
        false,
        [](const Scene& s) {
            ASSERT_EQ(mkfifo((s.work / "out.png").c_str(), 0600), 0);
            s.Own(s.work / "out.png");
        },
        {"--headless", "--keys", "1", "--screenshot", "out.png", "--trace", "trace.txt"},
        3,
        {"out.png is a FIFO that no one reads"},
        [](const Scene& s, const Outcome&) {
            EXPECT_TRUE(IsTrace(ReadFile(s.work / "trace.txt")));
        }},
    Row{"ASocketAtTheOutputName",
        kBoth,
        false,
        [](const Scene& s) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path = (s.work / "out.gif").string();
            ASSERT_LT(path.size(), sizeof address.sun_path);
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            close(fd);
            s.Own(s.work / "out.gif");
        },
        {"--headless", "--keys", "1", "--gif", "out.gif"},
        2,
        {"--gif: out.gif is a socket"},
        nullptr},
    // 12. With standard output and error closed, no output of the run takes their numbers:
    // the line about the hard link goes nowhere, not into the GIF still being written.
    Row{"ClosedStandardOutputAndError",
        kBoth,
        false,
        [](const Scene& s) {
            s.Write(s.work / "shot.png", "earlier");
            fs::create_hard_link(s.work / "shot.png", s.work / "other.png");
        },
        {"--headless", "--keys", "X11XC", "--gif", "anim.gif", "--screenshot", "shot.png"},
        0,
        {},
        [](const Scene& s, const Outcome&) {
            EXPECT_TRUE(IsWholeGif(s.work / "anim.gif"));
            EXPECT_FALSE(Contains(ReadFile(s.work / "anim.gif"), "hypercube:"));
            EXPECT_TRUE(IsWholePng(s.work / "shot.png"));
            EXPECT_EQ(ReadFile(s.work / "other.png"), "earlier");
        },
        Launch{.closed_outputs = true}},
    // 13. A new output in an append-only folder is refused before the run, as a capture
    // folder of that kind is: nothing hidden or reserved is left there.
    Row{"ANewOutputInAnAppendOnlyFolder",
        kBoth,
        true,
        [](const Scene& s) {
            fs::create_directory(s.work / "logs");
            s.Own(s.work / "logs");
            SetAttribute(s.work / "logs", FS_APPEND_FL, true);
        },
        {"--headless", "--keys", "1", "--trace", "logs/trace.txt"},
        2,
        {"--trace", "append-only"},
        [](const Scene& s, const Outcome&) {
            SetAttribute(s.work / "logs", FS_APPEND_FL, false);
            EXPECT_TRUE(fs::is_empty(s.work / "logs"));
        },
        Launch{.no_tmpfile = true}},
    Row{"AnAppendOnlyCaptureFolder",
        kBoth,
        true,
        [](const Scene& s) {
            fs::create_directory(s.work / "shots");
            s.Own(s.work / "shots");
            SetAttribute(s.work / "shots", FS_APPEND_FL, true);
        },
        {"--headless", "--keys", "1", "--capture-dir", "shots"},
        2,
        {"--capture-dir", "append-only"},
        [](const Scene& s, const Outcome&) {
            SetAttribute(s.work / "shots", FS_APPEND_FL, false);
            EXPECT_TRUE(fs::is_empty(s.work / "shots"));
        }},
    // 14. The window's module and its state file are inputs too.
    Row{"TheWindowModuleIsNoOutput",
        kBoth,
        false,
        [](const Scene& s) { s.Own(s.root / "bin" / "hypercube-window.so"); },
        {"--headless", "--keys", "1", "--screenshot", "@module"},
        2,
        {"--screenshot", "is an input"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.root / "bin" / "hypercube-window.so"),
                      ReadFile(fs::path(HYPERCUBE_BINARY).parent_path() / "hypercube-window.so"));
        },
        Launch{.copy = true}},
    Row{"TheStateFileIsNoOutput",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_directories(s.root / "state" / "hypercube");
            s.Own(s.root / "state");
            s.Own(s.root / "state" / "hypercube");
            s.Write(s.root / "state" / "hypercube" / "window.state", "kept");
        },
        {"--headless", "--keys", "1", "--gif", "../state/hypercube/window.state"},
        2,
        {"--gif", "is an input"},
        [](const Scene& s, const Outcome&) {
            EXPECT_EQ(ReadFile(s.root / "state" / "hypercube" / "window.state"), "kept");
        },
        Launch{.env = {"XDG_STATE_HOME=@root/state"}}},
    // 15. Messages cut what the disk gave as they cut what the user typed: a name in the
    // settings file, a link's text.
    Row{"AHugeBareNameInTheSettingsFile",
        kBoth,
        false,
        [](const Scene& s) { s.Write(s.work / "long.ini", std::string(4000, 'n') + "\n"); },
        {"--headless", "--config", "long.ini", "--keys", "1"},
        2,
        {"long.ini:1: ", "nnn..."},
        [](const Scene&, const Outcome& o) { EXPECT_LT(o.err.size(), 400u) << o.err.size(); }},
    Row{"AHugeLinkText",
        kBoth,
        false,
        [](const Scene& s) {
            fs::create_symlink(std::string(4000, 'x') + "/shot.png", s.work / "shot.png");
            s.Own(s.work / "shot.png");
        },
        {"--headless", "--keys", "1", "--screenshot", "shot.png"},
        2,
        {"--screenshot", "xxx...", "too long"},
        [](const Scene&, const Outcome& o) { EXPECT_LT(o.err.size(), 400u) << o.err.size(); }},
#ifdef HYPERCUBE_WINDOW_HOST
    // 16. The window's state and the user's settings come only from folders of the user's
    // own: not through a folder another user owns, and never a FIFO waited on.
    Row{"TheStateFolderOfAnotherUser",
        kBoth,
        true,
        [](const Scene& s) {
            PlantSecret(s);
            const fs::path folder = s.root / "state" / "hypercube";
            fs::create_directories(folder);
            fs::create_symlink(s.work / "victim" / "secret.conf", folder / "window.state");
            for (const fs::path& p : {s.root / "state", folder, folder / "window.state"})
                EXPECT_EQ(lchown(p.c_str(), kDaemon, kDaemon), 0);
        },
        {"--keys", "1<Esc>"},
        0,
        {"the window's size and place are not kept", "daemon"},
        [](const Scene& s, const Outcome&) { ExpectSecretIntact(s); },
        kWindow},
    Row{"AStateFolderOthersMayWrite",
        kBoth,
        false,
        [](const Scene& s) {
            const fs::path folder = s.root / "state" / "hypercube";
            fs::create_directories(folder);
            s.Own(s.root / "state");
            s.Own(folder);
            fs::permissions(folder, fs::perms::all);
        },
        {"--keys", "1<Esc>"},
        0,
        {"the window's size and place are not kept", "may be written by other users"},
        [](const Scene& s, const Outcome&) {
            EXPECT_TRUE(fs::is_empty(s.root / "state" / "hypercube"));
        },
        kWindow},
    Row{"TheSettingsFolderOfAnotherUser",
        kBoth,
        true,
        [](const Scene& s) {
            const fs::path folder = s.root / "config" / "hypercube";
            fs::create_directories(folder);
            WriteFile(folder / "hypercube.ini", "scale = 99\n");
            for (const fs::path& p : {s.root / "config", folder, folder / "hypercube.ini"})
                EXPECT_EQ(lchown(p.c_str(), kDaemon, kDaemon), 0);
        },
        {"--keys", "1<Esc>"},
        0,
        {"hypercube.ini not read", "daemon"},
        nullptr,
        [] {
            Launch launch = kWindow;
            launch.config_home = "config";
            return launch;
        }()},
    Row{"AFifoAsTheStateFile",
        kBoth,
        false,
        [](const Scene& s) {
            const fs::path folder = s.root / "state" / "hypercube";
            fs::create_directories(folder);
            s.Own(s.root / "state");
            s.Own(folder);
            fs::permissions(s.root / "state", fs::perms::owner_all);
            fs::permissions(folder, fs::perms::owner_all);
            ASSERT_EQ(mkfifo((folder / "window.state").c_str(), 0600), 0);
            s.Own(folder / "window.state");
        },
        {"--keys", "1<Esc>", "--screenshot", "shot.png"},
        0,
        {},
        [](const Scene& s, const Outcome&) { EXPECT_TRUE(IsWholePng(s.work / "shot.png")); },
        kWindow},
#endif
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

// Runs stopped or changed under them, as the test's own user and, from root, as nobody.
class Midrun : public CommandLine, public ::testing::WithParamInterface<As> {
  protected:
    void SetUp() override {
        CommandLine::SetUp();
        if (GetParam() == As::kAsNobody && geteuid() != 0)
            GTEST_SKIP() << "root only: running as nobody";
        launch_.unprivileged = GetParam() == As::kAsNobody;
        runner_ = launch_.unprivileged ? kNobody : geteuid();
        if (launch_.unprivileged) {
            Copy();
            ASSERT_EQ(chown(work_.c_str(), kNobody, kNobody), 0);
        }
    }
    // A folder of the runner's in the run's folder.
    fs::path Folder(const std::string& name) const {
        const fs::path folder = work_ / name;
        fs::create_directory(folder);
        EXPECT_EQ(chown(folder.c_str(), runner_, runner_), 0);
        return folder;
    }
    // Starts a long run with the GIF and the trace in `folder`, and waits until both are being
    // written.
    pid_t StartLong(const std::string& folder, int playbacks, std::vector<std::string> more = {}) {
        const std::string keys = std::string(1, 'X') + std::string(150, '1') + "X" +
                                 std::string(static_cast<std::size_t>(playbacks), 'C');
        WriteFile(root_ / "long.keys", keys);
        chmod((root_ / "long.keys").c_str(), 0644);
        std::vector<std::string> args{"--headless", "--keys-file", (root_ / "long.keys").string(),
                                      "--trace", folder + "/trace.txt"};
        args.insert(args.end(), more.begin(), more.end());
        const pid_t pid = Start(args, launch_);
        const int expected = 1 + static_cast<int>(std::count(more.begin(), more.end(), "--gif"));
        bool streaming = false;
        for (int polls = 0; polls < 20000 && !streaming; ++polls) {
            streaming = BeingWritten(pid, work_ / folder) == expected;
            if (!streaming) usleep(1000);
        }
        EXPECT_TRUE(streaming) << "the outputs were not written as they were made";
        return pid;
    }
    static std::vector<std::string> Unfinished(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".hypercube-", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }

    Launch launch_{};
    uid_t runner_ = 0;
};

// 17. Without O_TMPFILE, a second fault signal right after the first (as `timeout` sends one
// to the program and one to its group) cannot cut the clean-up short.
TEST_P(Midrun, ASecondFaultSignalInARowLeavesNothingUnfinished) {
    launch_.no_tmpfile = true;
    // Under the address sanitizer SIGSEGV is the sanitizer's, which the program leaves it.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kFaults[] = {SIGABRT};
#else
    constexpr int kFaults[] = {SIGSEGV, SIGABRT};
#endif
    for (int run = 0; run < 6; ++run) {
        const int fault = kFaults[static_cast<std::size_t>(run) % std::size(kFaults)];
        const fs::path out = Folder("out" + std::to_string(run));
        const pid_t pid = StartLong(out.filename().string(), 300,
                                    {"--gif", out.filename().string() + "/anim.gif"});
        // A burst, so that some arrive while the first one's clean-up runs.
        for (int k = 0; k < 2000 && kill(pid, fault) == 0; ++k) {
        }
        const Outcome o = Wait(pid);
        EXPECT_EQ(o.exit_code, -1) << o.err;
        EXPECT_EQ(Unfinished(out), std::vector<std::string>{}) << sigabbrev_np(fault);
    }
}

// 18. What a kill leaves (no handler runs) goes at the next start in that folder: only the
// program's own temporary files, by name and owner, and only those no run holds.
TEST_P(Midrun, AKilledRunsLeftoversGoAtTheNextStartInTheirFolder) {
    launch_.no_tmpfile = true;
    const fs::path out = Folder("out");
    const pid_t pid = StartLong("out", 300, {"--gif", "out/anim.gif"});
    kill(pid, SIGKILL);
    Wait(pid);
    EXPECT_EQ(Unfinished(out).size(), 2u) << "a kill leaves the two outputs' temporary files";
    // Not the program's: a name of another shape, and (from root) another user's file.
    WriteFile(out / ".hypercube-mine.txt", "kept");
    EXPECT_EQ(chown((out / ".hypercube-mine.txt").c_str(), runner_, runner_), 0);
    const std::string theirs = ".hypercube-AAAAAAAAAAAA";
    if (geteuid() == 0) {
        WriteFile(out / theirs, "theirs");
        EXPECT_EQ(chown((out / theirs).c_str(), runner_ == 0 ? kNobody : 0, 0), 0);
    }
    // A run that holds its own temporary file there all the while.
    const fs::path busy = Folder("busy");
    const pid_t holder = StartLong("busy", 3000, {"--gif", "busy/anim.gif"});
    const Outcome o =
        Run({"--headless", "--keys", "1", "--trace", "out/t.txt", "--screenshot", "busy/shot.png"},
            launch_);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(IsTrace(ReadFile(out / "t.txt")));
    std::vector<std::string> left = Unfinished(out);
    std::vector<std::string> expected{".hypercube-mine.txt"};
    if (geteuid() == 0) expected.push_back(theirs);
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(BeingWritten(holder, busy), 2) << "a running program's temporary file was taken";
    kill(holder, SIGTERM);
    EXPECT_EQ(Wait(holder).exit_code, 128 + SIGTERM);
}

// 19. The screenshot's folder is found at the start, as the GIF's is: a folder renamed during
// the run and replaced by a link gets the screenshot where it went, not through the link.
TEST_P(Midrun, TheScreenshotFollowsItsFolderAndNotALinkPutInItsPlace) {
    Folder("out");
    const fs::path victim = Folder("victim");
    const pid_t pid =
        StartLong("out", 300, {"--gif", "out/anim.gif", "--screenshot", "out/shot.png"});
    fs::rename(work_ / "out", work_ / "moved");
    fs::create_symlink("victim", work_ / "out");
    EXPECT_EQ(lchown((work_ / "out").c_str(), runner_, runner_), 0);
    const Outcome o = Wait(pid);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(IsWholePng(work_ / "moved" / "shot.png"));
    EXPECT_TRUE(IsTrace(ReadFile(work_ / "moved" / "trace.txt")));
    EXPECT_TRUE(IsWholeGif(work_ / "moved" / "anim.gif"));
    EXPECT_TRUE(fs::is_empty(victim));
}

// A key file that is a FIFO no one writes to yet: the run says it waits, and takes the keys
// when they come.
TEST_P(Midrun, AKeyFileFifoWithNoWriterSaysItWaits) {
    const fs::path fifo = root_ / "keys.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    chmod(fifo.c_str(), 0666);
    const pid_t pid =
        Start({"--headless", "--keys-file", fifo.string(), "--trace", "trace.txt"}, launch_);
    bool told = false;
    for (int polls = 0; polls < 10000 && !told; ++polls) {
        told = Contains(ReadFile(root_ / "stderr"), "is a FIFO that no one writes to yet; waiting");
        if (!told) usleep(1000);
    }
    EXPECT_TRUE(told) << ReadFile(root_ / "stderr");
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, "X11XC", 5), 5);
    close(writer);
    const Outcome o = Wait(pid);
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_TRUE(IsTrace(ReadFile(work_ / "trace.txt")));
}

INSTANTIATE_TEST_SUITE_P(Runners, Midrun, ::testing::Values(As::kSelf, As::kAsNobody),
                         [](const auto& tc) {
                             return std::string(tc.param == As::kSelf ? "AsSelf" : "AsNobody");
                         });

}  // namespace

#endif  // HYPERCUBE_BINARY
