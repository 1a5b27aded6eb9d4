// The plug-in host's loading, binding, checks and list file, against the test plug-ins of
// plugins/testplugin.c copied into a plug-in directory of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/mp.h"
#include "pluginhost/pluginhost.h"
#include "shell/cursor.h"
#include "tests/pluginhost/plugin_files.h"
#include "zevezazave/frameGeometry.h"

namespace fs = std::filesystem;

namespace {

enum { EntryInitialise, EntryClips, EntryProcessStart, EntryProcess, EntryUnInitialise, EntryInteract, EntryVersion,
       EntryOverlay, EntryCallback, EntryCount };

constexpr int W = 16, H = 8, Buffers = 5;

class PluginHost : public ::testing::Test {
 protected:
  std::string dir;
  std::vector<void*> pool;
  uint8_t** savedBuffers = nullptr;
  int16_t savedTotal = 0;

  void SetUp() override {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    FrameWidth = W;
    FrameHeight = H;
    FrameDepth = 3;
    FramePixelSize = W * H;
    FrameByteSize = W * H * 3;
    FrameBufferSize = W * H * 4;
    savedBuffers = FrameBuffers;
    savedTotal = MemoryTotalBuffers;
    pool.assign(Buffers, nullptr);
    for (auto& b : pool) {
      b = std::aligned_alloc(64, size_t(FrameBufferSize));
      std::memset(b, 0, size_t(FrameBufferSize));
    }
    FrameBuffers = reinterpret_cast<uint8_t**>(pool.data());
    MemoryTotalBuffers = Buffers;
    dir = StartPluginDirectory("brivos");
    BrivoCurrentSlot = 0;
  }
  void TearDown() override {
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    FrameBuffers = savedBuffers;
    MemoryTotalBuffers = savedTotal;
    for (void* b : pool) std::free(b);
  }

  static std::string built(const std::string& name) { return BuiltPlugin(name); }
  std::string install(const std::string& name, const std::string& as = "") { return InstallPlugin(dir, name, as); }
  template <class T>
  static T* symbol(const char* name) {
    return static_cast<T*>(dlsym(BrivoHandle, name));
  }
  template <class F>
  static int32_t raised(F step, std::string* text = nullptr) {
    return RaisedError(step, text);
  }
  // One frame through the open plug-in: its output, which must be the inverse of buffer 0.
  void runOneFrame() {
    std::memset(FrameBuffers[0], 0x30, size_t(FrameByteSize));
    BrivoCallClips();
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    ASSERT_EQ(BrivoCallProcessStart(&info), 1);
    uint8_t* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
    ASSERT_EQ(out, FrameBuffers[info.ClipCount]);
    for (int i = 0; i < FrameByteSize; ++i) ASSERT_EQ(out[i], 0xCF) << i;
  }
};

// Each plug-in that gets the interface wrong gives its message, and the next plug-in loads and
// runs.
TEST_F(PluginHost, EachFaultyPluginIsReportedAndTheNextRuns) {
  struct Case {
    const char* plugin;
    int32_t error;      // 0: loads and runs
    const char* text;   // in the error's text
    bool atOpen;        // raised by opening, else by the frame run
  } cases[] = {
      {"good", 0, "", false},
      {"noversion", 0, "", false},
      {"missing_initialise", 662, "Missing Function <BrivoInitialise>", true},
      {"missing_clips", 662, "Missing Function <BrivoClips>", true},
      {"missing_processstart", 662, "Missing Function <BrivoProcessStart>", true},
      {"missing_process", 662, "Missing Function <BrivoProcess>", true},
      {"missing_uninitialise", 662, "Missing Function <BrivoUnInitialise>", true},
      {"version2", 662, "Version ERROR 2.000000 \n", true},
      {"mode0", 662, "Brivo Mode Not Supported \n", true},
      {"misaligned", 662, "Brivo Error : Received Buffer not Long Word Aligned \n", false},
      {"foreign", 662, "Brivo Error : Received Buffer not a Frame Buffer \n", false},
      {"offset", 662, "Brivo Error : Received Buffer not a Frame Buffer \n", false},
      {"viewer", 662, "Brivo Error : Received Buffer not a Frame Buffer \n", false},
      {"lacking", 660, "lacking.so", true},
  };
  const std::string good = install("good");
  std::snprintf(BrivoSlotNames[0], BrivoPathSize, "Slot");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string path = install(c.plugin);
    std::string text;
    const int32_t atOpen = raised([&] { BrivoOpenPlugin(path.c_str()); }, &text);
    const int32_t atRun = atOpen ? 0 : raised([&] { runOneFrame(); }, &text);
    EXPECT_EQ(c.atOpen ? atOpen : atRun, c.error);
    EXPECT_EQ(c.atOpen ? atRun : atOpen, 0);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    if (c.error == 662) {
      EXPECT_EQ(text.find("BRIVO Slot : "), 0u) << text;
    }
    ASSERT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 0);
    runOneFrame();
    EXPECT_STREQ(symbol<const char>("TestName"), "good");
  }
}

TEST_F(PluginHost, ControlsAreBoundByTheFirstNameFound) {
  struct Case {
    const char* plugin;
    std::vector<std::pair<int, int32_t>> kinds;  // slot, kind
    std::vector<int> animatable;
    int32_t highest;
  } cases[] = {
      {"good",
       {{0, BrivoKindPup}, {1, BrivoKindBoolean}, {2, BrivoKindString}, {6, BrivoKindInt}, {7, BrivoKindFloat},
        {8, BrivoKindColor}, {40, BrivoKindFloat}},
       {6, 7},
       40},
      {"intfloat", {{9, BrivoKindInt}}, {9}, 9},
      {"clipsneg", {}, {}, -1},  // no controls: loads and runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string path = install(c.plugin);
    BrivoOpenPlugin(path.c_str());
    std::vector<int32_t> kinds(BRIVO_CONTROL_SLOTS, BrivoKindNone), animatable(BRIVO_CONTROL_SLOTS, 0);
    for (auto [slot, kind] : c.kinds) kinds[size_t(slot)] = kind;
    for (int slot : c.animatable) animatable[size_t(slot)] = 1;
    for (int slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
      EXPECT_EQ(BrivoControls[slot].Kind, kinds[size_t(slot)]) << slot;
      EXPECT_EQ(BrivoAnimatable[slot], animatable[size_t(slot)]) << slot;
    }
    EXPECT_EQ(BrivoHighestSlot, c.highest);
    if (std::string(c.plugin) == "intfloat") {
      EXPECT_EQ(BrivoControls[9].Control, symbol<void>("BrivoInt9"));
    }
    if (std::string(c.plugin) == "good") {
      EXPECT_EQ(BrivoControls[7].Flags, BRIVO_HORIZONTAL_SIZE);
      EXPECT_EQ(BrivoControls[40].Flags, BRIVO_NOT_ANIMATED);
    }
    runOneFrame();
  }
}

// Values out of range are brought back after the load and after each call that broke them again.
TEST_F(PluginHost, RecordsAreBroughtBackIntoRangeAfterEveryCall) {
  const std::string path = install("badrecords");
  BrivoOpenPlugin(path.c_str());
  auto* pup10 = symbol<BrivoPupControl>("BrivoPup10");
  auto* pup11 = symbol<BrivoPupControl>("BrivoPup11");
  auto* pup12 = symbol<BrivoPupControl>("BrivoPup12");
  auto* text = symbol<BrivoStringControl>("BrivoString13");
  auto* flag = symbol<BrivoBooleanControl>("BrivoBoolean15");
  const auto expectInRange = [&] {
    EXPECT_EQ(pup10->count, 20);
    EXPECT_EQ(pup11->value, 0);
    EXPECT_EQ(pup12->value, 2);
    EXPECT_EQ(strnlen(text->value, sizeof text->value), 199u);
    EXPECT_EQ(flag->value, 1);
  };
  expectInRange();
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  BrivoCallProcessStart(&info);
  expectInRange();
  BrivoMasterInfo.ModuleFlag = 1;
  pup12->value = 30;
  flag->value = 9;
  EXPECT_EQ(BrivoCallCallback(12, 1), FrameBuffers[1]);
  expectInRange();
  EXPECT_EQ(symbol<int32_t>("TestCalls")[EntryCallback], 1);

  char title[BrivoTextMax + 1];
  BrivoControlTitle(14, 0, title);
  EXPECT_EQ(std::string(title), std::string(199, 't'));
  BrivoControlTitle(11, 2, title);
  EXPECT_STREQ(title, "c");
  BrivoControlTitle(11, 3, title);
  EXPECT_STREQ(title, "");
  // A redraw asked for within a call reads the count as the plug-in left it: a title past the
  // record's twenty is none, whatever follows the record.
  char a[] = "a", b[] = "b";
  struct {
    BrivoPupControl pup;
    const char* after[5];
  } grown = {{22, 25, nullptr, {a, b}}, {"past", "past", "past", "past", "past"}};
  const BrivoControlEntry kept = BrivoControls[10];
  BrivoControls[10] = {BrivoKindPup, &grown.pup, 0};
  BrivoControlTitle(10, 22, title);
  BrivoControls[10] = kept;
  EXPECT_STREQ(title, "") << "item 22 of a pop-up grown to 25 within its call";
}

TEST_F(PluginHost, CallbacksRunOnlyInTheModule) {
  BrivoOpenPlugin(install("good").c_str());
  BrivoMasterInfo.ModuleFlag = 0;
  EXPECT_EQ(BrivoCallCallback(6, 1), nullptr);
  EXPECT_EQ(symbol<int32_t>("TestCalls")[EntryCallback], 0);
  BrivoMasterInfo.ModuleFlag = 1;
  EXPECT_EQ(BrivoCallCallback(6, 1), FrameBuffers[1]);
  EXPECT_EQ(BrivoCallCallback(40, 1), nullptr);  // a control without a callback
  EXPECT_EQ(symbol<int32_t>("TestCalls")[EntryCallback], 1);
  EXPECT_EQ(symbol<BrivoInfoStruct>("TestLastInfo")->ModuleFlag, 1);
}

// Once the plug-in showed the busy cursor, a callback that rendered a buffer gives the
// viewer the module's cursor back; one that rendered nothing leaves the cursor as it is.
TEST_F(PluginHost, ABusyCursorGivesWayToTheModulesAfterACallbackRendered) {
  BrivoOpenPlugin(install("good").c_str());
  BrivoMasterInfo.ModuleFlag = 1;
  const int32_t savedCursor = BrivoCursor, savedBusy = BrivoBusy, savedInitialized = CursorInitialized;
  CursorInitialized = 1;
  CursorChange(1);
  BrivoCursor = 3;
  brivoCursorBusy();
  ASSERT_EQ(CursorCurrent, 0);
  EXPECT_EQ(BrivoCallCallback(40, 1), nullptr);  // a control without a callback
  EXPECT_EQ(CursorCurrent, 0);
  EXPECT_EQ(BrivoCallCallback(6, 1), FrameBuffers[1]);
  EXPECT_EQ(CursorCurrent, 3);
  BrivoCursor = savedCursor, BrivoBusy = savedBusy;
  CursorChange(1);
  CursorInitialized = savedInitialized;
}

TEST_F(PluginHost, InputCountIsClampedToTheBuffers) {
  const struct {
    const char* plugin;
    int32_t clips;
  } cases[] = {{"good", 1}, {"clipsneg", 0}, {"clipsmany", Buffers - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plugin);
    BrivoOpenPlugin(install(c.plugin).c_str());
    EXPECT_EQ(BrivoCallClips(), c.clips);
    EXPECT_EQ(BrivoMasterInfo.ClipCount, c.clips);
  }
}

TEST_F(PluginHost, TheRecordCarriesTheFrameAndTheBuffers) {
  const std::string path = install("good");
  BrivoFrameNumeric.Value = 7;
  BrivoFramesNumeric.Value = 30;
  BrivoOpenPlugin(path.c_str());
  const auto* seen = symbol<BrivoInfoStruct>("TestLastInfo");
  EXPECT_EQ(std::string(seen->SetupPath), path + ".setup");
  EXPECT_EQ(seen->BufferCount, Buffers - 1);
  EXPECT_EQ(seen->ClipCount, 1);
  EXPECT_EQ(seen->PixelCount, W * H);
  EXPECT_EQ(seen->FrameBytes, W * H * 3);
  EXPECT_EQ(seen->CurrentFrame, 6);
  EXPECT_EQ(seen->FrameCount, 30);
  EXPECT_EQ(seen->Width, W);
  EXPECT_EQ(seen->Height, H);
  EXPECT_EQ(seen->Depth, 24);
  EXPECT_EQ(seen->Buffers, FrameBuffers);
  EXPECT_EQ(seen->OriginX, 0);
  EXPECT_EQ(seen->Page, 1);
  EXPECT_EQ(seen->ModuleFlag, 0);
}

// An error the plug-in raises unwinds through its C frames to the host; the next call runs.
TEST_F(PluginHost, AnErrorRaisedInThePluginUnwindsToTheHost) {
  BrivoOpenPlugin(install("good").c_str());
  *symbol<int32_t>("TestRaise") = 1;
  std::string text;
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  EXPECT_EQ(raised([&] { BrivoCallProcessStart(&info); }, &text), 662);
  EXPECT_NE(text.find("raised by the plug-in"), std::string::npos) << text;
  *symbol<int32_t>("TestRaise") = 0;
  runOneFrame();
}

TEST_F(PluginHost, TheSamePathIsNotReloaded) {
  const std::string path = install("good");
  BrivoOpenPlugin(path.c_str());
  BrivoCallClips();
  BrivoOpenPlugin(path.c_str());
  BrivoCallClips();
  const int32_t* calls = symbol<int32_t>("TestCalls");
  EXPECT_EQ(calls[EntryInitialise], 1);
  EXPECT_EQ(calls[EntryClips], 2);
  EXPECT_EQ(calls[EntryVersion], 1);
}

// Every entry point runs with the host's own identities: none is switched for a call.
TEST_F(PluginHost, EveryEntryRunsAsTheUser) {
  const std::string path = install("good");
  BrivoOpenPlugin(path.c_str());
  // A handle of the test's own keeps the object, and what it recorded, after the host closes it.
  void* keep = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(keep, nullptr);
  BrivoMasterInfo.ModuleFlag = 1;
  runOneFrame();
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  BrivoCallInteract(&info);
  BrivoCallOverlay(&info);
  BrivoCallCallback(6, 1);
  BrivoClosePlugin();
  const auto* calls = static_cast<const int32_t*>(dlsym(keep, "TestCalls"));
  const auto* uid = static_cast<const int32_t*>(dlsym(keep, "TestUid"));
  const auto* euid = static_cast<const int32_t*>(dlsym(keep, "TestEuid"));
  for (int e = 0; e < EntryCount; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(calls[e], 1);
    EXPECT_EQ(uid[e], int32_t(getuid()));
    EXPECT_EQ(euid[e], int32_t(geteuid()));
  }
  dlclose(keep);
}

TEST_F(PluginHost, OnlyACheckedFileIsLoaded) {
  const std::string good = install("good");
  const fs::path other = fs::path(ZELKO_TEST_TMP) / "elsewhere";
  fs::create_directories(other);
  fs::copy_file(built("good"), other / "good.so", fs::copy_options::overwrite_existing);
  fs::permissions(other / "good.so", fs::perms(0755));
  struct Case {
    const char* name;
    std::string path;
  };
  std::vector<Case> cases = {
      {"group-writable", install("good", "group")},
      {"world-writable", install("good", "world")},
      {"symbolic link", dir + "/link.so"},
      {"FIFO", dir + "/fifo.so"},
      {"another directory", (other / "good.so").string()},
      {"directory above", dir + "/../elsewhere/good.so"},
      {"a directory", dir + "/sub.so"},
      {"too long", dir + "/" + std::string(1010 - dir.size(), 'a') + ".so"},
  };
  fs::permissions(cases[0].path, fs::perms(0775));
  fs::permissions(cases[1].path, fs::perms(0757));
  fs::create_symlink(good, cases[2].path);
  ASSERT_EQ(mkfifo(cases[3].path.c_str(), 0644), 0);
  fs::create_directories(cases[6].path);
  // Another user's file, where the test may give one away.
  const std::string foreign = install("good", "owned");
  if (chown(foreign.c_str(), 4242, 4242) == 0) cases.push_back({"another user's", foreign});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_EQ(raised([&] { BrivoOpenPlugin(c.path.c_str()); }, &text), 660);
    EXPECT_EQ(BrivoHandle, nullptr);
    ASSERT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 0);
    runOneFrame();
  }

  // A plug-in directory others may write, or one of another user's.
  BrivoClosePlugin();
  fs::permissions(dir, fs::perms(0777));
  EXPECT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 660);
  fs::permissions(dir, fs::perms(0755));
  if (chown(dir.c_str(), 4242, 4242) == 0) {
    EXPECT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 660);
    ASSERT_EQ(chown(dir.c_str(), getuid(), getgid()), 0);
  }
  ASSERT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 0);
  BrivoClosePlugin();

  // Holding root's rights for another user, zelko loads only root's files from root's
  // directory: the user's own plug-in would run as root.
  if (getuid() == 0 && chown(dir.c_str(), 4242, 4242) == 0) {
    const std::string users = install("good", "users");
    ASSERT_EQ(chown(users.c_str(), 4242, 4242), 0);
    ASSERT_EQ(setresuid(4242, 0, 0), 0);
    BrivoInit();
    EXPECT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 660) << "the user's directory";
    ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
    EXPECT_EQ(raised([&] { BrivoOpenPlugin(users.c_str()); }), 660) << "the user's file";
    EXPECT_EQ(raised([&] { BrivoOpenPlugin(good.c_str()); }), 0) << "root's file";
    BrivoClosePlugin();
    ASSERT_EQ(setresuid(0, 0, 0), 0);
    BrivoInit();
  }

  // A list line naming the plug-in in another directory fills its slot; opening it is refused.
  std::ofstream(dir + "/.brivos") << other.string() << "/good\n";
  BrivoInit();
  EXPECT_EQ(std::string(BrivoSlotPaths[0]), (other / "good.so").string());
  EXPECT_EQ(raised([&] { BrivoOpenPlugin(BrivoSlotPaths[0]); }), 660);
}

// A plug-in that stays resident after it is closed does not stand in for the next one.
TEST_F(PluginHost, AResidentPluginDoesNotStandInForTheNext) {
  BrivoOpenPlugin(install("resident").c_str());
  BrivoClosePlugin();
  BrivoOpenPlugin(install("good").c_str());
  EXPECT_STREQ(symbol<const char>("TestName"), "good");
  EXPECT_EQ(symbol<int32_t>("TestCalls")[EntryInitialise], 1);
  runOneFrame();
}

// Picking a plug-in again and again holds no more descriptors than picking it once, whether
// its library is unloaded at each close or stays resident; a resident one still runs.
TEST_F(PluginHost, PickingAPluginAgainAndAgainHoldsNoMoreDescriptors) {
  auto openDescriptors = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  for (const char* plugin : {"good", "resident"}) {
    SCOPED_TRACE(plugin);
    const std::string path = install(plugin);
    BrivoOpenPlugin(path.c_str());
    BrivoClosePlugin();
    const int before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
      BrivoOpenPlugin(path.c_str());
      BrivoClosePlugin();
    }
    EXPECT_EQ(openDescriptors(), before);
    BrivoOpenPlugin(path.c_str());
    EXPECT_STREQ(symbol<const char>("TestName"), plugin);
    runOneFrame();
    BrivoClosePlugin();
  }
}

TEST_F(PluginHost, TheListFileFillsTheSlotsAndIsWrittenAtShutDown) {
  install("good");
  install("good", "abcdefghijklmnopqrst");
  install("good", "third");
  {
    std::ofstream list(dir + "/.brivos");
    for (int line = 0; line < 25; ++line) {
      if (line == 0) list << "  good\t\n";
      else if (line == 1) list << dir << "/abcdefghijklmnopqrst.so\n";
      else if (line == 2) list << "absent\n";
      else if (line == 3) list << "\n";
      else list << "third\n";
    }
  }
  BrivoInit();
  const struct {
    int slot;
    std::string name, path;
  } cases[] = {
      {0, "Good", dir + "/good.so"},
      {1, "Abcdefghijklmn", dir + "/abcdefghijklmnopqrst.so"},
      {2, "Brivo", ""},
      {3, "Brivo", ""},
      {4, "Third", dir + "/third.so"},
      {19, "Third", dir + "/third.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(std::string(BrivoSlotNames[c.slot]), c.name);
    EXPECT_EQ(std::string(BrivoSlotPaths[c.slot]), c.path);
  }

  BrivoAssignSlot(3, "good");
  BrivoUnInit();
  std::ifstream in(dir + "/.brivos");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0], dir + "/good.so");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], dir + "/good.so");
  EXPECT_EQ(lines[19], dir + "/third.so");
  EXPECT_EQ(lines[20], "");
  EXPECT_FALSE(fs::exists(dir + "/.brivos.new"));
}

// A plug-in whose own close fails at shut-down still leaves the list written, and the close's
// error is reported.
TEST_F(PluginHost, AFailingCloseAtShutDownStillWritesTheList) {
  const std::string path = install("good");
  BrivoAssignSlot(2, "good");
  BrivoOpenPlugin(path.c_str());
  std::snprintf(symbol<char>("TestSaveAtClose"), 64, "bad/name");
  EXPECT_EQ(raised([] { BrivoUnInit(); }), 662);
  std::ifstream in(dir + "/.brivos");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 21u) << "the list is written";
  EXPECT_EQ(lines[2], dir + "/good.so");
}

TEST_F(PluginHost, ADirectoryConfiguredWithATrailingSlashLoads) {
  install("good");
  std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s/", dir.c_str());
  std::ofstream(dir + "/.brivos") << "good\n";
  BrivoInit();
  ASSERT_STRNE(BrivoSlotPaths[0], "");
  BrivoOpenPlugin(BrivoSlotPaths[0]);
  runOneFrame();
}

// A line longer than a path is one slot's line, left empty; the lines after it keep their slots.
TEST_F(PluginHost, AnOverlongListLineLeavesItsSlotEmpty) {
  install("good");
  std::ofstream(dir + "/.brivos") << std::string(1500, 'x') << "\ngood\n";
  BrivoInit();
  EXPECT_STREQ(BrivoSlotPaths[0], "");
  EXPECT_EQ(std::string(BrivoSlotPaths[1]), dir + "/good.so");
  EXPECT_STREQ(BrivoSlotPaths[2], "");
}

// The list replaces a link planted at its name; the link's target is untouched.
TEST_F(PluginHost, TheListIsNotWrittenThroughALink) {
  const std::string victim = std::string(ZELKO_TEST_TMP) + "/victim";
  std::ofstream(victim) << "keep\n";
  fs::create_symlink(victim, dir + "/.brivos");
  BrivoAssignSlot(0, "good");
  BrivoUnInit();
  EXPECT_FALSE(fs::is_symlink(dir + "/.brivos"));
  std::ifstream in(victim);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "keep");
  EXPECT_EQ(fs::file_size(dir + "/.brivos"), dir.size() + 9 + 20);  // "<dir>/good.so\n", 20 newlines
}

// Only a started host writes its list: once shut down (or never started, as after a start-up
// without a configuration, whose directory is empty) it writes none, here or in "/".
TEST_F(PluginHost, AHostNotStartedWritesNoList) {
  BrivoUnInit();
  ASSERT_TRUE(fs::exists(dir + "/.brivos"));
  fs::remove(dir + "/.brivos");
  BrivoUnInit();
  EXPECT_FALSE(fs::exists(dir + "/.brivos"));
  BrivoInit();
  BrivoUnInit();
  EXPECT_TRUE(fs::exists(dir + "/.brivos"));
}

TEST_F(PluginHost, TheFileLibraryAssignsTheCurrentSlot) {
  BrivoCurrentSlot = 5;
  char name[BrivoPathSize] = "myplugin";
  BrivoLibraryLoad.Field.Change(name);
  EXPECT_EQ(std::string(BrivoSlotPaths[5]), dir + "/myplugin.so");
  EXPECT_STREQ(BrivoSlotNames[5], "Myplugin");
}

TEST_F(PluginHost, APoolOfOneBufferIsFatal) {
  MemoryTotalBuffers = 1;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(BrivoInit(), ::testing::ExitedWithCode(1), "BrivoMaxClips > 0");
}

TEST_F(PluginHost, AMissingListFileLeavesTheSlotsEmpty) {
  for (int slot = 0; slot < BrivoSlots; ++slot) {
    EXPECT_STREQ(BrivoSlotNames[slot], "Brivo");
    EXPECT_STREQ(BrivoSlotPaths[slot], "");
  }
  EXPECT_EQ(BrivoMaxClips, uint32_t(Buffers - 1));
}

TEST_F(PluginHost, TheSlotPictureJoinsTheHalves) {
  FrameWidth = 5;
  FrameHeight = 2;
  const int row = 16;  // 15 bytes padded to 4
  std::vector<uint8_t> front(size_t(row * 2)), back(size_t(row * 2)), picture(size_t(row * 2));
  for (size_t i = 0; i < front.size(); ++i) {
    front[i] = uint8_t(i);
    back[i] = uint8_t(100 + i);
  }
  BrivoComposeSlotPicture(front.data(), back.data(), picture.data());
  for (int y = 0; y < 2; ++y) {
    const uint8_t* p = picture.data() + y * row;
    // pixels 3, 4 of the front, then 2, 3, 4 of the back
    for (int b = 0; b < 6; ++b) EXPECT_EQ(p[b], front[size_t(y * row + 9 + b)]);
    for (int b = 0; b < 9; ++b) EXPECT_EQ(p[6 + b], back[size_t(y * row + 6 + b)]);
  }
}

std::vector<std::pair<intptr_t, intptr_t>> WorkerCalls;
void wordsWorker(intptr_t a, intptr_t b) {
  int32_t offset = 0, count = 0;
  brivoMpInfo(&offset, &count);
  if (offset == 0) WorkerCalls.push_back({a, b});
}

TEST_F(PluginHost, ServicesForwardWhatTheyAreGiven) {
  std::snprintf(BrivoSlotNames[0], BrivoPathSize, "Slot");
  // The cursor index kept, replaced or left.
  const std::pair<int32_t, int32_t> cursors[] = {{-1, -1}, {30, 30}, {45, 1}, {-2, 1}, {32, 1}, {7, 7}, {32, 7}};
  BrivoCursor = 1;
  for (auto [given, kept] : cursors) {
    brivoViewingCursor(given);
    EXPECT_EQ(BrivoCursor, kept) << given;
  }

  WorkerCalls.clear();
  brivoMpFork(reinterpret_cast<BrivoMpFunction>(wordsWorker), 7, intptr_t(1), intptr_t(2));
  EXPECT_TRUE(WorkerCalls.empty());
  EXPECT_NE(std::string(MessageBuffer).find("BRIVO MultiProcessors Bad Arguments 7"), std::string::npos)
      << MessageBuffer;
  brivoMpFork(reinterpret_cast<BrivoMpFunction>(wordsWorker), 2, intptr_t(-5), intptr_t(FrameBuffers[0]));
  ASSERT_EQ(WorkerCalls.size(), 1u);
  EXPECT_EQ(WorkerCalls[0], std::make_pair(intptr_t(-5), intptr_t(FrameBuffers[0])));

  // A channel number outside 0 .. 3 copies red.
  for (int i = 0; i < FrameByteSize; ++i) FrameBuffers[0][i] = uint8_t(i % 3 + 1);
  std::memset(FrameBuffers[1], 0, size_t(FrameBufferSize));
  std::memset(FrameBuffers[2], 0, size_t(FrameBufferSize));
  std::memset(FrameBuffers[3], 0, size_t(FrameBufferSize));
  brivoCopyChannel(FrameBuffers[0], 5, 24, FrameBuffers[1], 5, 24);
  brivoCopyChannel(FrameBuffers[0], 0, 24, FrameBuffers[2], 0, 24);
  brivoCopyChannel(FrameBuffers[0], 1, 24, FrameBuffers[3], 1, 24);
  EXPECT_EQ(std::memcmp(FrameBuffers[1], FrameBuffers[2], size_t(FrameByteSize)), 0);
  EXPECT_NE(std::memcmp(FrameBuffers[1], FrameBuffers[3], size_t(FrameByteSize)), 0);

  // Texts of a plug-in are read to 199 characters, NUL or not.
  std::vector<char> text(300, 'm');
  brivoMessage(text.data());
  EXPECT_EQ(std::string(MessageBuffer), "BRIVO Slot : " + std::string(199 - 13, 'm'));
  std::string raisedText;
  EXPECT_EQ(raised([&] { brivoError(text.data()); }, &raisedText), 662);
  EXPECT_EQ(raisedText.find("BRIVO Slot : mmm"), 0u);
  EXPECT_EQ(raised([] { brivoError(nullptr); }), 0);  // abandoned without a message
}

// The host exports its services under their C names for plug-ins to bind against.
TEST(PluginServices, TheServicesAreExportedUnmangled) {
  for (const char* name :
       {"brivoSetPermissions", "brivoError", "brivoMessage", "brivoCursorBusy", "brivoViewingCursor",
        "brivoViewingDraw", "brivoMpFork", "brivoMpInfo", "brivoGetFrame", "brivoRGBtoYUV", "brivoYUVtoRGB",
        "brivoRGBtoHLS", "brivoHLStoRGB", "brivoToYUV", "brivoFromYUV", "BrivoToHLS", "BrivoFromHLS",
        "brivoMonochrome", "brivoNegative", "brivoComposite", "brivoBlur", "brivoResizeBuffer", "brivoCopyBuffer",
        "brivoCopyChannel", "brivoReprocess", "brivoControlUpdate", "brivoSaveSetup", "brivoLoadSetup"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

}  // namespace
