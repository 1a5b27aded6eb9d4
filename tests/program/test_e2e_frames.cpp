// The frame-store pages in the real zelko: reached from "Menu files", the set-up page splits
// the default partition of a fresh home, and the volume header on disk, read with od, holds
// the two halves side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program/program_run.h"
#include "tests/support/png.h"

namespace fs = std::filesystem;

namespace {

// A press and release on a numeric field: the field polls the pen until it is released, and
// a polling loop never passes an "idle" line, so the pen stays still for a few polls instead.
std::string Tap(int x, int y) {
  const std::string at = "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  std::string s = at + "press LEFTMOUSE\n";
  for (int i = 0; i < 5; i++) s += at;
  return s + "release LEFTMOUSE\nidle\n";
}

// Places of the shipped menus (default.shell, default.frames), by their centres.
const std::string ToFrameStore = Click(1160, 40) + Click(420, 40);
const std::string ToSetup = ToFrameStore + Click(140, 660);
const std::string NextAction = Click(190, 453), SplitName = Click(660, 385), SplitKeep = Tap(557, 351);
const std::string Apply = Click(970, 453), Confirm = Click(640, 40);

constexpr int EntryOffset = 272, EntrySize = 1224;

// Bytes [offset, offset + count) of a file as od prints them, one hexadecimal value each.
std::vector<uint8_t> Od(const std::string& file, int offset, int count) {
  std::vector<uint8_t> bytes;
  int fds[2];
  if (pipe(fds) != 0) return bytes;
  const std::string skip = std::to_string(offset), length = std::to_string(count);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("od", "od", "-A", "n", "-v", "-t", "x1", "-j", skip.c_str(), "-N", length.c_str(), file.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  unsigned v = 0;
  while (in && fscanf(in, "%x", &v) == 1) bytes.push_back(uint8_t(v));
  if (in) fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bytes.clear();
  return bytes;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

class Frames : public ProgramRun {};

// The Menu files page leads to the frame store, which leads to the set-up page and back.
TEST_F(Frames, PagesAreReachedFromMenuFiles) {
  const fs::path store = dir_ / "store.png", setup = dir_ / "setup.png";
  Outcome run = Start({}, "idle\n" + ToFrameStore + "move 20 1000\nidle\nscreenshot " + store.string() + "\n" +
                              Click(140, 660) + "move 20 1000\nidle\nscreenshot " + setup.string() + "\n" +
                              Click(1170, 453) + Click(1160, 40) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  size_t at = 0;
  for (const char* pick : {"\t[Frame store]\t", "FrameStore\n", "\t[Set-up]\tSetup\n", "FrameSetup\n",
                           "\t[Done]\tSetupExit\n", "\t[Back]\t", "LOG END at "}) {
    const size_t next = log.find(pick, at);
    EXPECT_NE(next, std::string::npos) << pick << " after " << at << " in\n" << log;
    if (next != std::string::npos) at = next;
  }
  EXPECT_TRUE(fs::exists(store));
  EXPECT_TRUE(fs::exists(setup));
}

// The default partition split 30/70: entry 0 keeps 30 percent, the new entry 1 "B" takes
// the rest from where entry 0 now ends.
TEST_F(Frames, ReplayedSplitOfTheDefaultPartitionLeavesTwoContiguousEntries) {
  const fs::path shot = dir_ / "split.png";
  const std::string script = "idle\n" + ToSetup + NextAction + SplitName + "key B\\r\nidle\n" + SplitKeep +
                             "key 30\\r\nidle\n" + Apply + Confirm + "move 20 1000\nidle\nscreenshot " +
                             shot.string() + "\n" + ExitHotKey;
  const std::string volume = (home_ / "volume/zelko0").string();
  Outcome run = Start({}, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  EXPECT_NE(log.find("\t[Action : split]\tSetupPartitionAction(1)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t[Apply]\tSetupPartitionApply\n"), std::string::npos) << log;

  const std::vector<uint8_t> e0 = Od(volume, EntryOffset, 10 + 2);
  const std::vector<uint8_t> e1 = Od(volume, EntryOffset + EntrySize, 10 + 2);
  ASSERT_EQ(e0.size(), 12u);
  ASSERT_EQ(e1.size(), 12u);
  const uint32_t n0 = Be32(e0, 0), first0 = Be32(e0, 4), n1 = Be32(e1, 0), first1 = Be32(e1, 4);
  EXPECT_EQ(e0[8] << 8 | e0[9], 0) << "entry 0 in use";
  EXPECT_EQ(e1[8] << 8 | e1[9], 0) << "entry 1 in use";
  EXPECT_EQ(e1[10], 'B');
  EXPECT_EQ(e1[11], 0);
  EXPECT_EQ(first1, first0 + n0) << "contiguous";
  const uint32_t total = n0 + n1;
  EXPECT_EQ(n0, uint32_t(float(total) * 30.0f / 100.0f));
  EXPECT_GT(n1, 2 * n0);
  // Entry 2 stays free.
  const std::vector<uint8_t> e2 = Od(volume, EntryOffset + 2 * EntrySize, 10);
  ASSERT_EQ(e2.size(), 10u);
  EXPECT_EQ(e2[8] << 8 | e2[9], 0xFFFF);
}

}  // namespace
