// clipcopy, clipread, framestat and segment-list run as programs against the clips of a real
// clip library: their usage lines and statuses, clipcopy's frame numbers and its wait on a
// held volume, framestat's report, and a copy shown by clipread off-screen, driven by a
// replay script that takes a screenshot and presses Escape.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "clip_tools_fixture.h"
#include "cliplib/clipSeg.h"
#include "tests/support/png.h"

namespace {

class ClipFrameToolsTest : public ClipToolsTest {
 protected:
  void SetUp() override {
    ClipToolsTest::SetUp();
    // clipread draws off-screen.
    extraEnv = "DISPLAY='' ";
  }
  // A clip of the library whose frames hold picture(seed), picture(seed + 1), ...
  void saveClip(const char* name, int frames, int seed) {
    auto* s = new DatedSource;
    ClipRecord* rec = s->allocateClip(1, frames, -1, 1);
    for (int i = 0; i < frames; ++i) rec->Frame[i].No = newFrame(seed + i);
    s->rename(name);
    s->setDate(1000);
    clipMgtSaveClipToLibrary(s);
    resetDevice(ClipMgtLibraryContext);
  }
  // A holder of the volume lock beside this process, once it holds the lock; pclose lets go.
  // nullptr, with a failure, when it did not start or ended before it held the lock.
  FILE* holdTheVolume() {
    std::remove((dir.path + "/held").c_str());
    const std::string command = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' " + CLIP_HOLDER + " '" +
                                device + "' > '" + dir.path + "/held'";
    FILE* holder = popen(command.c_str(), "w");
    if (!holder) {
      ADD_FAILURE() << "the holder did not start";
      return nullptr;
    }
    while (contents(dir.path + "/held") != "held\n")
      if (waitpid(-1, nullptr, WNOHANG) != 0) {
        ADD_FAILURE() << "the holder ended before it held the volume";
        pclose(holder);
        return nullptr;
      }
    return holder;
  }
  // Text with the library's path written as "LIB".
  std::string withoutLibrary(std::string text) const {
    for (size_t at; (at = text.find(lib)) != std::string::npos;) text.replace(at, lib.size(), "LIB");
    return text;
  }
};

// Every tool's usage line, refusals and plain successes, by their messages and statuses.
TEST_F(ClipFrameToolsTest, UsageLinesAndStatuses) {
  const std::string empty = dir.path + "/empty";
  mkdir(empty.c_str(), 0700);
  const std::string copyUsage = std::string("usage : ") + CLIPCOPY + " src_clip dst_clip start stop\n";
  const std::string readUsage = std::string("usage : ") + CLIPREAD + " clip start stop\n";
  const std::string statUsage = std::string("usage : ") + FRAMESTAT + " clip\n";
  const std::string listUsage =
      std::string("Usage: ") + SEGMENT_LIST + " <clip directory pathname>/<framestore name>/<partition name>\n";
  const std::string shot = quoted(lib + "@shot"), dest = quoted(lib + "@dest"), none = quoted(lib + "@none");
  const struct {
    const char* program;
    std::string args;
    int status;
    std::string out, err;
  } cases[] = {
      {CLIPCOPY, "", 1, "", copyUsage},
      {CLIPCOPY, shot, 1, "", copyUsage},
      {CLIPCOPY, shot + " " + dest + " 0", 1, "", copyUsage},
      {CLIPCOPY, shot + " " + dest + " 1 x", 1, "", copyUsage},
      {CLIPCOPY, shot + " " + dest + " 1 2147483647", 1, "", copyUsage},
      {CLIPCOPY, shot + " " + dest + " 1 2 3", 1, "", copyUsage},
      {CLIPCOPY, none + " " + dest, 1, "", ""},
      {CLIPCOPY, shot + " " + none, 1, "", ""},
      {CLIPCOPY, shot + " " + dest + " 3 5", 1, "", ""},  // frame 3 is beyond dest's 1 + 1
      {CLIPCOPY, shot + " " + dest + " 3 2", 0, "", ""},
      {CLIPREAD, "", 1, "", readUsage},
      {CLIPREAD, shot + " one", 1, "", readUsage},
      {CLIPREAD, shot + " 1 2 3", 1, "", readUsage},
      {CLIPREAD, none, 1, "", ""},
      {CLIPREAD, shot + " 3 4", 1, "", ""},  // frame 4 cannot be read
      {FRAMESTAT, "", 1, "", statUsage},
      {FRAMESTAT, shot + " " + dest, 1, "", statUsage},
      {FRAMESTAT, none, 1, "", ""},
      {SEGMENT_LIST, "", 1, "", listUsage},
      {SEGMENT_LIST, quoted(clips) + " " + quoted(clips), 1, "", listUsage},
      {SEGMENT_LIST, quoted(dir.path + "/missing"), 1, "",
       std::string(SEGMENT_LIST) + ": Cannot scan the partition directory.\n"},
      {SEGMENT_LIST, quoted(empty), 0, "\n", ""},
  };
  for (const auto& c : cases) {
    const ToolRun r = tool(c.program, c.args);
    const std::string what = std::string(c.program) + " " + c.args;
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
  }
  EXPECT_TRUE(segmentFrames("dest").empty()) << "start > stop and the failures wrote no clip";
}

// segment-list whose standard output cannot take the listing (a full disk) fails with the
// reason on standard error, for a partition without clips as for one with a clip.
TEST_F(ClipFrameToolsTest, SegmentListFailsWhenItsListingCannotBeWritten) {
  const std::string empty = dir.path + "/empty";
  mkdir(empty.c_str(), 0700);
  const std::string err = dir.path + "/err";
  for (const std::string& partition : {empty, clips}) {
    const int st = system((std::string(SEGMENT_LIST) + " " + quoted(partition) + " >/dev/full 2>" + quoted(err)).c_str());
    ASSERT_TRUE(WIFEXITED(st)) << partition;
    EXPECT_EQ(WEXITSTATUS(st), 1) << partition;
    EXPECT_EQ(contents(err), std::string(SEGMENT_LIST) + ": Cannot write the listing: " + std::strerror(ENOSPC) + "\n")
        << partition;
  }
}

// Frame n goes to frame n: a middle frame replaces the destination's own, frames past the
// destination's end are appended in order, and a stop beyond the source ends at its last.
TEST_F(ClipFrameToolsTest, ClipcopyWritesFrameNAsFrameN) {
  saveClip("three", 3, 11);
  ToolRun r = tool(CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@three") + " 2 2");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<uint8_t>> got = segmentFrames("three");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0] == picture(11));
  EXPECT_TRUE(got[1] == picture(2));
  EXPECT_TRUE(got[2] == picture(13));

  r = tool(CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@dest") + " 1 99");
  ASSERT_EQ(r.status, 0) << r.err;
  got = segmentFrames("dest");
  ASSERT_EQ(got.size(), 3u) << "the source's three frames, the first in place of dest's own";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(got[size_t(i)] == picture(i + 1)) << "frame " << i + 1;
}

// While another process holds the volume lock clipcopy and clipread say so and try again,
// then go on once the holder lets go.
TEST_F(ClipFrameToolsTest, ToolsWaitWhileTheVolumeIsHeld) {
  const std::string script = dir.path + "/escape";
  std::ofstream(script) << "press ESCKEY\n";
  const struct {
    const char* program;
    std::string args, env, busy;
  } cases[] = {
      {CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@dest") + " 1 1", "", "Busy. Retrying read frame(1)\n"},
      {CLIPREAD, quoted(lib + "@shot") + " 2 2", "DISPLAY='' ZELKO_EVENTS='" + script + "' ",
       "Zelko/Vobek busy, retrying frame(2)\n"},
  };
  for (const auto& c : cases) {
    FILE* holder = holdTheVolume();
    ASSERT_NE(holder, nullptr);
    const std::string command = "ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() + "' ZELKO_CLIP_NAP=0 " + c.env +
                                c.program + " " + c.args + " 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    char line[256];
    bool busy = false;
    while (!busy && std::fgets(line, sizeof line, run)) busy = line == c.busy;
    EXPECT_TRUE(busy) << c.program;
    pclose(holder);
    while (std::fgets(line, sizeof line, run)) EXPECT_EQ(line, c.busy) << c.program;
    const int st = pclose(run);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.program;
  }
  const std::vector<std::vector<uint8_t>> got = segmentFrames("dest");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == picture(1));
}

// A stop signal ends a tool's wait on a held volume through its clips' close, with status 1
// and nothing said but the waits (clipsend's verbose lines before them aside). The holder
// keeps the volume until every run has ended: clipcopy wrote nothing, and the frames the
// readers hold while their clip is open are given back.
TEST_F(ClipFrameToolsTest, AStopSignalEndsAToolsWaitThroughItsClose) {
  DefaultStopSignals defaults;
  FILE* holder = holdTheVolume();
  ASSERT_NE(holder, nullptr);
  const std::vector<int32_t> before = counts();
  const struct {
    const char* program;
    std::string args, busy;
    bool waitsFirst;  // the wait is the first thing it says
  } cases[] = {
      {CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@dest") + " 1 3", "Busy. Retrying read frame(1)\n", true},
      {CLIPSEND, "-v " + quoted(lib + "@shot") + " far:/x.%d 2 2", "Zelko/Vobek busy.  Retrying frame(2)\n", false},
      {CLIPREAD, quoted(lib + "@shot") + " 2 2", "Zelko/Vobek busy, retrying frame(2)\n", true},
  };
  for (const auto& c : cases)
    for (const int signal : DefaultStopSignals::Signals) {
      // The shell says its process number and becomes the tool.
      const std::string command = "echo $$; exec env ZELKO_ARENA_DIR='" + SharedArena::ArenaDirectory() +
                                  "' ZELKO_CLIP_NAP=0 DISPLAY='' " + c.program + " " + c.args + " 2>&1";
      FILE* run = popen(command.c_str(), "r");
      ASSERT_NE(run, nullptr);
      char line[512] = {};
      ASSERT_NE(std::fgets(line, sizeof line, run), nullptr);
      const pid_t pid = pid_t(std::atoi(line));
      ASSERT_GT(pid, 0);
      bool busy = false;
      std::string said;
      while (!busy && std::fgets(line, sizeof line, run)) {
        busy = line == c.busy;
        if (!busy) said += line;
      }
      ASSERT_TRUE(busy) << c.program << ", signal " << signal << ": " << said;
      if (c.waitsFirst) {
        EXPECT_EQ(said, "") << c.program << ", signal " << signal;
      }
      ASSERT_EQ(kill(pid, signal), 0);
      while (std::fgets(line, sizeof line, run)) EXPECT_EQ(line, c.busy) << c.program << ", signal " << signal;
      const int st = pclose(run);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << c.program << ", signal " << signal << ", status " << st;
      EXPECT_EQ(counts(), before) << c.program << ", signal " << signal << ": the clip's frames were left taken";
    }
  pclose(holder);
  EXPECT_EQ(segmentFiles("dest"), 0u) << "clipcopy wrote nothing";
  EXPECT_EQ(counts(), before) << "no frame was left taken";
}

TEST_F(ClipFrameToolsTest, FramestatReportMatchesTheGolden) {
  const ToolRun r = tool(FRAMESTAT, quoted(lib + "@shot"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(withoutLibrary(r.out), contents(std::string(ZELKO_SOURCE_DIR) + "/tests/tools/clip/fixtures/framestat.txt"));

  // A report standard output cannot take (a full disk) fails with the reason, and the clip is
  // closed all the same.
  const std::vector<int32_t> before = counts();
  const std::string err = dir.path + "/err";
  const int st = system((std::string(FRAMESTAT) + " " + quoted(lib + "@shot") + " >/dev/full 2>" + quoted(err)).c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  EXPECT_EQ(contents(err), std::string(FRAMESTAT) + ": Cannot write the report: " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(counts(), before) << "the clip's frames were left taken";
}

// clipcopy's copy of "shot" onto "dest", taken into the library as the main program does,
// read back by clipread: the screen shows the last frame in the window at the bottom left
// (24-bit pixels blue, green, red), black elsewhere, as the golden screenshot has it.
TEST_F(ClipFrameToolsTest, ClipreadShowsTheLastFrameOfACopy) {
  ToolRun r = tool(CLIPCOPY, quoted(lib + "@shot") + " " + quoted(lib + "@dest"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(absorbClipFiles(lib.c_str()), 0);
  resetDevice(ClipMgtLibraryContext);

  const std::string shot = dir.path + "/clipread.png", script = dir.path + "/events";
  std::ofstream(script) << "screenshot " << shot << "\npress ESCKEY\n";
  extraEnv += "ZELKO_EVENTS='" + script + "' ";
  r = tool(CLIPREAD, quoted(lib + "@dest"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::vector<uint32_t> screen = ReadPngPacked(shot);
  ASSERT_EQ(screen.size(), 1280u * 1024u) << shot;
  const std::vector<uint8_t> last = picture(3);
  size_t wrong = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1280; ++x) {
      uint32_t want = 0;
      if (x < 64 && y < 48) {
        const uint8_t* p = last.data() + (size_t(y) * 64 + size_t(x)) * 3;
        want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
      wrong += screen[size_t(y) * 1280 + size_t(x)] != want;
    }
  EXPECT_EQ(wrong, 0u) << "pixels of the screen that are not the last frame's or black";
  const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/tools/clip/fixtures/clipread.png";
  if (const char* renew = std::getenv("ZELKO_WRITE_GOLDEN"); renew && std::string(renew) == "1")
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(screen, ReadPngPacked(golden)) << shot << " differs from " << golden;
}

}  // namespace
