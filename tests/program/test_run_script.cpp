// The ./run script in a scratch copy of the tree, with the build tools, the package
// installer and zelko itself replaced by small stand-ins: what it tells the user about the
// first screen, and where the compiler cache goes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << text;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  const char* name;
  const char* zelko;  // what the stand-in does: "fail" or "shows"
  bool oldPicture;     // a picture of an earlier run is in the home
  bool withHome;       // the user has a home folder
  int status;
  bool announced;
};

class RunScript : public ::testing::TestWithParam<Case> {};

TEST_P(RunScript, NamesTheFirstScreenOnlyWhenThisRunWroteIt) {
  const Case& c = GetParam();
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / c.name;
  fs::remove_all(dir);
  const fs::path top = dir / "tree", bin = dir / "bin", home = top / "zelko-home";
  fs::create_directories(top);
  fs::copy_file(fs::path(ZELKO_SOURCE_DIR) / "run", top / "run");
  WriteScript(top / ".ci/install-deps", "exit 0\n");
  WriteScript(top / ".ci/install-home", "mkdir -p \"$2\"\n");
  WriteScript(top / ".ci/install-fonts", "exit 0\n");
  WriteScript(bin / "cmake", "exit 0\n");
  WriteScript(bin / "ninja", "echo \"${CCACHE_DIR:-}\" >\"" + (dir / "ccache").string() + "\"\n");
  // The stand-in writes the picture the script asks for, or fails before it.
  WriteScript(top / "build/release/zelko",
              std::string(c.zelko) == "fail"
                  ? "exit 1\n"
                  : "shot=$(sed -n 's/^screenshot //p' \"$ZELKO_EVENTS\")\n"
                    "echo picture >\"$shot\"\nexit 0\n");
  if (c.oldPicture) {
    fs::create_directories(home);
    std::ofstream(home / "screenshot.png") << "old";
  }
  const std::string userHome = c.withHome ? (dir / "user").string() : (dir / "missing").string();
  if (c.withHome) fs::create_directories(userHome);
  const std::string command = "env -i PATH=" + bin.string() + ":/usr/bin:/bin HOME=" + userHome +
                              " bash " + (top / "run").string() + " >" + (dir / "out").string() +
                              " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), c.status);
  const std::string out = ReadFile(dir / "out");
  const std::string line = "The first screen is in " + (home / "screenshot.png").string() + "\n";
  EXPECT_EQ(out.find(line) != std::string::npos, c.announced) << out;
  if (!c.announced) {
    EXPECT_FALSE(fs::exists(home / "screenshot.png"));
  }
  const std::string cache = ReadFile(dir / "ccache");
  EXPECT_EQ(cache, c.withHome ? "\n" : (top / "build/ccache").string() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, RunScript,
                         ::testing::Values(Case{"FailedStart", "fail", true, true, 1, false},
                                           Case{"FirstScreenShown", "shows", true, true, 0, true},
                                           Case{"UserWithoutHome", "shows", false, false, 0, true},
                                           Case{"UserWithoutHomeFails", "fail", false, false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
