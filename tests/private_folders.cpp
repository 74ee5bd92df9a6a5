// Every test process gets its own empty $XDG_CONFIG_HOME and $XDG_STATE_HOME, set before any
// test starts a window or the program: a settings file or a remembered window of the user's
// must not change what a test sees, and a window a test opens must not keep its state among
// the user's (nor in a folder that tests running beside it share).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateFolders : public testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hypercube-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

  private:
    std::filesystem::path root_;
};

// gtest owns it from here.
[[maybe_unused]] testing::Environment* const kPrivateFolders =
    testing::AddGlobalTestEnvironment(new PrivateFolders);

}  // namespace
