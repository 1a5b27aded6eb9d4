// The frame-store pages in the real zelko: reached from "Menu files", the disk test gets its
// go-ahead from a reel of the page, the set-up page splits the default partition of a fresh
// home, and the volume header on disk, read with od, holds the two halves side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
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
const std::string ToSetup = ToFrameStore + Click(140, 136);
const std::string TestDisks = Click(1135, 187);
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

// Pixels of a screenshot inside the rectangle (x, y, width, height; y from the bottom) that
// `match` takes: Highlit, the highlight colour within 16 a component; Bright, letters.
struct Rect {
  int x, y, width, height;
};
template <typename Match>
size_t PixelsIn(const fs::path& shot, Rect r, Match match) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPngRgba(shot.string(), &px, &w, &h)) return 0;
  size_t n = 0;
  for (int y = r.y; y < r.y + r.height && y < h; y++)
    for (int x = r.x; x < r.x + r.width && x < w; x++) n += match(&px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]);
  return n;
}
bool Highlit(const uint8_t* p) {
  return std::abs(p[0] - 230) <= 16 && std::abs(p[1] - 160) <= 16 && std::abs(p[2] - 40) <= 16;
}
bool Bright(const uint8_t* p) { return p[0] > 160 && p[1] > 160 && p[2] > 160; }

class Frames : public ProgramRun {};

// The Menu files page leads to the frame store, which leads to the set-up and memory pages
// and back.
TEST_F(Frames, PagesAreReachedFromMenuFiles) {
  const fs::path store = dir_ / "store.png", setup = dir_ / "setup.png", memory = dir_ / "memory.png";
  Outcome run = Start({}, "idle\n" + ToFrameStore + "move 20 1000\nidle\nscreenshot " + store.string() + "\n" +
                              Click(140, 136) + "move 20 1000\nidle\nscreenshot " + setup.string() + "\n" +
                              Click(1170, 453) + Click(360, 136) + "move 20 1000\nidle\nscreenshot " +
                              memory.string() + "\n" + Click(1160, 40) + Click(1160, 40) + ExitHotKey);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = Log();
  size_t at = 0;
  for (const char* pick : {"\t[Frame store]\t", "FrameStore\n", "\t[Set-up]\tSetup\n", "FrameSetup\n",
                           "\t[Done]\tSetupExit\n", "\t[Memory]\tDiagnostics\n", "FrameMemory\n",
                           "\t[Close]\tDiagnosticsExit\n", "\t[Back]\t", "LOG END at "}) {
    const size_t next = log.find(pick, at);
    EXPECT_NE(next, std::string::npos) << pick << " after " << at << " in\n" << log;
    if (next != std::string::npos) at = next;
  }
  EXPECT_TRUE(fs::exists(store));
  EXPECT_TRUE(fs::exists(setup));
  // The usage bar is lit over the share of memory in use.
  EXPECT_GT(PixelsIn(memory, {40, 800, 600, 30}, Highlit), 0u);
}

// The disk test on the stock page waits lit for its go-ahead, a press on a reel: the test
// runs, its result shows in the message box and the button goes out. A press beside the
// reels leaves the test without running it.
TEST_F(Frames, TheDiskTestRunsFromAReelOfTheFrameStorePage) {
  struct Case {
    const char* name;
    int x, y;  // the press that answers the wait
    bool runs;
  };
  const Case cases[] = {
      {"a press on the third reel", 640, 480, true},
      {"a press beside the reels", 1200, 330, false},
  };
  const Rect button = {1040, 170, 190, 34}, message = {40, 70, 800, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = c.runs ? "runs" : "left";
    const fs::path waiting = dir_ / (tag + "-waiting.png"), done = dir_ / (tag + "-done.png");
    fs::remove(home_ / ".log");
    const Outcome run = Start({}, "idle\n" + ToFrameStore + TestDisks + "move 20 1000\nidle\nscreenshot " +
                                      waiting.string() + "\n" + Click(c.x, c.y) + "move 20 1000\nidle\nscreenshot " +
                                      done.string() + "\n" + Click(1160, 40) + ExitHotKey);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = Log();
    const size_t test = log.find("\t[Test disks]\tTestDisks\n");
    ASSERT_NE(test, std::string::npos) << log;
    EXPECT_NE(log.find("\t[Back]\t", test), std::string::npos) << log;
    EXPECT_EQ(run.out.find("Sequential Frame Read : ") != std::string::npos, c.runs) << run.out;
    // The button: lit while it waits, out afterwards.
    EXPECT_GT(PixelsIn(waiting, button, Highlit), size_t(190 * 34 / 2));
    EXPECT_LT(PixelsIn(done, button, Highlit), size_t(190 * 34 / 20));
    // The letters of the result in the message box, and none before it.
    EXPECT_EQ(PixelsIn(waiting, message, Bright), 0u);
    const size_t letters = PixelsIn(done, message, Bright);
    if (c.runs) EXPECT_GT(letters, 200u);
    else EXPECT_EQ(letters, 0u);
  }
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
