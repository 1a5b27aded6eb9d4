// The command line: each option's global, the -T bounds, the toggles, and a bad option
// among good ones.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "imgproc/mp.h"
#include "base/config.h"
#include "shell/cursor.h"
#include "shell/flex.h"
#include "base/home.h"
#include "base/log.h"
#include "shell/pointer.h"
#include "program/program.h"
#include "text/text.h"
#include "vtr/vtr.h"
#include "frames/frames.h"
#include "zevezazave/fsDevice.h"

namespace {

struct Globals {
  int32_t debug, demo, logActive, logInitalise, cursor, blank, fonts, cache, pointer, processors,
      partition, partitionInit, volumeInit, resetReels;
  uint64_t chunk;
  std::string config, menu;
};

Globals Now() {
  return {Debug, Demo, LogActive, LogInitalise, CursorChangeEnable, VideoOutputBlank,
          FontInstallFlag, FrameCacheEnable, PointerDevice, MpProcessors, ZevezAzavePartition,
          PartitionInitFlag, VolumeInitFlag, InitResetReels, ChunkBlockSize, ConfigDefault,
          FlexDefault};
}

void Defaults(bool logOn) {
  Debug = Demo = 0;
  LogActive = logOn;
  LogInitalise = 1;
  CursorChangeEnable = 1;
  VideoOutputBlank = 1;
  FontInstallFlag = 0;
  FrameCacheEnable = 1;
  PointerDevice = -1;
  MpProcessors = 0;
  ZevezAzavePartition = -1;
  PartitionInitFlag = VolumeInitFlag = InitResetReels = 0;
  ChunkBlockSize = 4096;
  snprintf(ConfigDefault, sizeof ConfigDefault, "default");
  snprintf(FlexDefault, sizeof FlexDefault, "default");
}

// The words stay until the next call: the bad word points into them.
std::vector<std::string> words;

bool Parse(std::vector<std::string> given, const char** bad) {
  words = std::move(given);
  words.insert(words.begin(), "zelko");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  *bad = nullptr;
  return InitParseOptions(int(words.size()), argv.data(), bad);
}

TEST(ProgramOptions, EachOptionSetsItsGlobal) {
  struct Case {
    std::vector<std::string> words;
    void (*check)(const Globals& g);
  } cases[] = {
      {{"-d"}, [](const Globals& g) { EXPECT_EQ(g.debug, 1); }},
      {{"-D"}, [](const Globals& g) { EXPECT_EQ(g.demo, 1); }},
      {{"-B", "-F", "-k"},
       [](const Globals& g) {
         EXPECT_EQ(g.blank, 0);
         EXPECT_EQ(g.fonts, 1);
         EXPECT_EQ(g.cache, 0);
       }},
      {{"-C"}, [](const Globals& g) { EXPECT_EQ(g.cursor, 0); }},
      {{"-C", "-C"}, [](const Globals& g) { EXPECT_EQ(g.cursor, 1); }},
      {{"-m", "-i", "-v", "-r"},
       [](const Globals& g) {
         EXPECT_EQ(g.pointer, 0);
         EXPECT_EQ(g.partitionInit, 1);
         EXPECT_EQ(g.volumeInit, 1);
         EXPECT_EQ(g.resetReels, 1);
       }},
      {{"-p", "4", "-P", "2"},
       [](const Globals& g) {
         EXPECT_EQ(g.processors, 4);
         EXPECT_EQ(g.partition, 2);
       }},
      {{"-P", "15"}, [](const Globals& g) { EXPECT_EQ(g.partition, 15); }},
      {{"-c", "studio", "-f", "/menus/edit"},
       [](const Globals& g) {
         EXPECT_EQ(g.config, "studio");
         EXPECT_EQ(g.menu, "/menus/edit");
       }},
      {{"-c", std::string(300, 'n')}, [](const Globals& g) { EXPECT_EQ(g.config.size(), 254u); }},
      {{"-T", "100"}, [](const Globals& g) { EXPECT_EQ(g.chunk, 4096u); }},
      {{"-T", "101"}, [](const Globals& g) { EXPECT_EQ(g.chunk, 101u); }},
      {{"-T", "65534"}, [](const Globals& g) { EXPECT_EQ(g.chunk, 65534u); }},
      {{"-T", "65535"}, [](const Globals& g) { EXPECT_EQ(g.chunk, 4096u); }},
      {{"-T", "200", "-T", "300"}, [](const Globals& g) { EXPECT_EQ(g.chunk, 300u); }},
      // With the log on by default, -l toggles appending and -L the log itself.
      {{"-l"},
       [](const Globals& g) {
         EXPECT_EQ(g.logActive, 1);
         EXPECT_EQ(g.logInitalise, 0);
       }},
      {{"-l", "-l"}, [](const Globals& g) { EXPECT_EQ(g.logInitalise, 1); }},
      {{"-L"}, [](const Globals& g) { EXPECT_EQ(g.logActive, 0); }},
      {{"-L", "-L"}, [](const Globals& g) { EXPECT_EQ(g.logActive, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
    Defaults(true);
    const char* bad = nullptr;
    EXPECT_TRUE(Parse(c.words, &bad));
    c.check(Now());
  }
}

TEST(ProgramOptions, NumbersPast32BitsStayOutOfRange) {
  // Start-up takes -P -1 as the configured partition and refuses any other outside
  // 0..VK_NPARTAB-1; -p 0 or less means the machine's count. A number past 32 bits must
  // reach those checks as out of range, never as its low 32 bits (0, 1, 15, -1, 2, ...).
  const char* numbers[] = {"4294967296", "4294967297", "4294967295", "4294967311",
                           "4294967298", "-4294967295", "-4294967297", "99999999999999999999"};
  for (const char* n : numbers) {
    SCOPED_TRACE(n);
    Defaults(true);
    const char* bad = nullptr;
    EXPECT_TRUE(Parse({"-P", n, "-p", n}, &bad));
    EXPECT_FALSE(ZevezAzavePartition >= -1 && ZevezAzavePartition < VK_NPARTAB)
        << "-P taken as " << ZevezAzavePartition;
    if (n[0] == '-') {
      EXPECT_LE(MpProcessors, 0);
    } else {
      EXPECT_EQ(MpProcessors, INT32_MAX);
    }
  }
}

TEST(ProgramOptions, WithTheLogOffByDefault) {
  // -l switches it on for appending, -L for truncating.
  Defaults(false);
  const char* bad = nullptr;
  LogInitalise = 0;
  EXPECT_TRUE(Parse({"-L"}, &bad));
  EXPECT_EQ(LogActive, 1);
  EXPECT_EQ(LogInitalise, 1);
  Defaults(false);
  LogInitalise = 0;
  EXPECT_TRUE(Parse({"-l"}, &bad));
  EXPECT_EQ(LogActive, 1);
  EXPECT_EQ(LogInitalise, 0);
}

TEST(ProgramOptions, BadOptionsAmongGoodOnes) {
  struct Case {
    std::vector<std::string> words;
    const char* bad;
  } cases[] = {
      {{"-d", "-x", "-k"}, "-x"},
      {{"-dx", "-k"}, "-dx"},             // the word that holds the letter
      {{"-q", "-d", "-z", "-k"}, "-z"},   // the last such word
      {{"-k", "-d", "-c"}, "-c"},         // a missing argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    Defaults(true);
    const char* bad = nullptr;
    EXPECT_FALSE(Parse(c.words, &bad));
    ASSERT_NE(bad, nullptr);
    EXPECT_STREQ(bad, c.bad);
    // The good ones were applied all the same.
    EXPECT_EQ(Debug, 1);
    EXPECT_EQ(FrameCacheEnable, 0);
  }
}

}  // namespace
