#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/zevezazave/fixtures.h"
#include "base/error.h"
#include "base/eval.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

namespace {

int Asked = 0;
int32_t Answer = 1;
int32_t answer() {
  ++Asked;
  return Answer;
}

int32_t errorOf(void (*fn)()) {
  try {
    fn();
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr uint32_t kFrame = 19;  // blocks of a 64 x 48 x 3 frame

// A file-backed volume of 4 MB with partition 0 "Main" (100 small frames) current, clip
// directories under clips/volume/.
class Setup : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    openVolume(100, 4);
    std::snprintf(ZevezAzaveName, sizeof ZevezAzaveName, "%s", device.c_str());
    std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s", (dir.path + "/cb").c_str());
    H = uint32_t(GetVolumeHeaderDiskBlockSize());
    VKVolumeHeader h;
    GetVolumeParameters(&h);
    B = h.volumeblocks;
    ScreenMAX_X = 1280;
    ScreenMAX_Y = 1024;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 512;
    Tiles = 0;
    ReadVolumeHeader(0);
    SetupConfirm = answer;
    Asked = 0;
    Answer = 1;
    QuitOnExit = 0;
    SetupPartitionAction = 0;
    LastSelectedPartition = -1;
    std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "Untitled");
    std::snprintf(SetupPartitionAddNameString, SetupNameSize, "Untitled");
    PartitionSplitNumeric.Value = 50;
  }
  void TearDown() override {
    SetupConfirm = nullptr;
    VolumeFixture::TearDown();
  }
  std::string clipDir(const char* name) const { return dir.path + "/cb/volume/" + name; }

  // Entry k in use, named, `frames` frames from block `first`.
  void make(int k, const char* name, uint32_t frames, uint32_t first) {
    ASSERT_EQ(CreatePartitionL(k, 0, name, clipDir(name).c_str(), frames * kFrame, first, 64, 48, 3, 1.0f, 1.0f, 3,
                               0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
  }

  VKVolumeHeader live() {
    VKVolumeHeader h;
    EXPECT_EQ(GetVolumeParameters(&h), 0);
    return h;
  }

  // After every action: packed (unless the table was not before), non-overlapping inside the
  // volume, the disk copy equals the live header, and the open partition's map matches its
  // entry.
  void checkTable(bool packed = true) {
    const VKVolumeHeader h = live();
    bool freeSeen = false;
    for (int k = 0; k < VK_NPARTAB; ++k) {
      const VKPartitionTable& a = h.partitions[k];
      if (a.type == -1) {
        freeSeen = true;
        continue;
      }
      if (packed) {
        EXPECT_FALSE(freeSeen) << "entry " << k << " in use after a free one";
      }
      EXPECT_GE(a.firstlbn, H);
      EXPECT_LE(uint64_t(a.firstlbn) + a.nblks, uint64_t(H) + B);
      for (int j = 0; j < k; ++j) {
        const VKPartitionTable& b = h.partitions[j];
        EXPECT_TRUE(a.firstlbn >= b.firstlbn + b.nblks || b.firstlbn >= a.firstlbn + a.nblks) << j << " " << k;
      }
    }
    std::ifstream f(device, std::ios::binary);
    std::vector<uint8_t> bytes(VK_HEADER_SIZE);
    f.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    const VKVolumeHeader disk = VKVolumeHeader::decode(bytes.data());
    std::vector<uint8_t> a(VK_HEADER_SIZE), b(VK_HEADER_SIZE);
    disk.encode(a.data());
    h.encode(b.data());
    EXPECT_EQ(a, b) << "the header on disk differs from the live one";
    EXPECT_EQ(FramesTotal, h.partitions[ZevezAzavePartition].frames);
  }

  void apply(int32_t action, int32_t c) {
    SetupVolumeHeader = live();
    CurrentPartition = c;
    SetupPartitionAction = action;
    SetupMenuSC();
    SetupPartitionApply();
  }

  uint32_t H = 0, B = 0;
};

TEST_F(Setup, FreeStretchesAndEntriesOfTheLiveHeader) {
  uint32_t size = 1;
  EXPECT_EQ(VolumeFindFreeBlocks(&size), H + 100 * kFrame);
  EXPECT_EQ(size, B - 100 * kFrame);
  EXPECT_EQ(VolumeGetFree(), B - 100 * kFrame);
  EXPECT_EQ(VolumeGetUsed(), H + 100 * kFrame);
  EXPECT_EQ(VolumeFindFreePartition(), 1);

  // [H, a) and [b, c) with a < b: the stretch [a, b).
  make(1, "Far", 20, H + 200 * kFrame);
  EXPECT_EQ(VolumeFindFreeBlocks(&size), H + 100 * kFrame);
  EXPECT_EQ(size, 100 * kFrame);
  // Nothing at H: from H to the first start.
  ASSERT_EQ(CreatePartitionL(0, -1, "", "", 0, 0, 0, 0, 0, 1.0f, 1.0f, 3, 0), 0);
  EXPECT_EQ(VolumeFindFreeBlocks(&size), H);
  EXPECT_EQ(size, 200 * kFrame);
  EXPECT_EQ(VolumeFindFreePartition(), 0);

  // A damaged table whose second entry ends, in 32 bits, where the first begins: the walk
  // stops past it instead of going round.
  make(0, "Main", 100, H);
  ASSERT_EQ(CreatePartitionL(1, 0, "Round", clipDir("Round").c_str(), uint32_t(0) - 100 * kFrame, H + 100 * kFrame,
                             64, 48, 3, 1.0f, 1.0f, 3, 0),
            0);
  EXPECT_EQ(VolumeFindFreeBlocks(&size), UINT32_MAX);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(VolumeGetUsed(), UINT32_MAX);
  EXPECT_EQ(VolumeGetFree(), 0u);
}

TEST_F(Setup, SplitDisplaysShareThePercentAndTheFrames) {
  PartitionSplitNumericNew.Value = 30;
  PartitionSplitSC();
  EXPECT_EQ(PartitionSplitNumeric.Value, 70);
  EXPECT_EQ(SetupSplitPercent(0), 70);
  EXPECT_EQ(SetupSplitPercent(1), 30);
  SetupFrames = 110;  // 100 pictures shared
  EXPECT_EQ(SetupSplitFrames(0), 70);
  EXPECT_EQ(SetupSplitFrames(1), 30);
}

TEST_F(Setup, PreviewsAndSelection) {
  ::Setup();
  EXPECT_EQ(CurrentPartition, 0);
  EXPECT_EQ(ChangeFrameWidthNumeric.Value, 64);
  EXPECT_EQ(SetupFrames, 90);
  EXPECT_STREQ(SetupPartitionSelectedNameString, "Main");
  // An unused entry picked keeps the previous selection.
  CurrentPartition = 5;
  SetupActionSC();
  EXPECT_EQ(CurrentPartition, 0);
  // The add preview fills the first free entry from the free stretch.
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  SetupPartitionAction = 3;
  SetupActionSC();
  EXPECT_EQ(SetupPartitionAddEnable, 1);
  EXPECT_EQ(SetupVolumeHeader.partitions[1].firstlbn, H + 100 * kFrame);
  EXPECT_EQ(AddFrames, int32_t((B - 100 * kFrame) / kFrame) - 10);
  // NTSC presets reach both field sets.
  SetupAddNTSC();
  EXPECT_EQ(ChangeFrameHeightNumeric.Value, 486);
  EXPECT_EQ(AddFrameHeightNumeric.Value, 486);
  EXPECT_FLOAT_EQ(AddAspectRatioNumeric.FloatValue, 1.333f);
}

TEST_F(Setup, ChangesAskByTheirDestructivenessAndCheckNames) {
  make(1, "Job 1", 20, H + 100 * kFrame);
  mkdir((dir.path + "/cb").c_str(), 0700);
  mkdir((dir.path + "/cb/volume").c_str(), 0700);
  mkdir(clipDir("Job 1").c_str(), 0700);

  // The aspect alone: nothing asked, the entry changes.
  SetupVolumeHeader = live();
  CurrentPartition = 1;
  SetupMenuSC();
  ChangeAspectRatioNumeric.FloatValue = 2.0f;
  SetupChangePreview();
  SetupPartitionApply();
  EXPECT_EQ(Asked, 0);
  EXPECT_FLOAT_EQ(live().partitions[1].aspect, 2.0f);
  checkTable();

  // The width: asked (860); refused, error 10 and nothing changes.
  SetupMenuSC();
  ChangeFrameWidthNumeric.Value = 32;
  SetupChangePreview();
  Answer = 0;
  EXPECT_EQ(errorOf(SetupPartitionApply), 10);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(live().partitions[1].width, 64);

  // Names: another partition's in another case, or the same directory form: 292.
  Answer = 1;
  struct Case {
    const char* name;
    int32_t partition;
  } cases[] = {{"main", 1}, {"Job_1", 0}};
  for (const Case& k : cases) {
    CurrentPartition = k.partition;
    SetupVolumeHeader = live();
    SetupMenuSC();
    std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "%s", k.name);
    SetupChangePreview();
    EXPECT_EQ(errorOf(SetupPartitionApply), 292) << k.name;
  }

  // A proxy ratio on a partition that is not current: its regeneration flag, after asking.
  SetupVolumeHeader = live();
  CurrentPartition = 1;
  SetupMenuSC();
  ChangeProxySizeNumeric.FloatValue = 0.5f;
  SetupChangePreview();
  Asked = 0;
  SetupPartitionApply();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(live().partitions[1].proxyregen, 1);
  EXPECT_EQ(QuitOnExit, 1);
  checkTable();
}

TEST_F(Setup, RenameMovesTheDirectoryTheEntryRecords) {
  // The entry records clips/ (not the configured path): that directory is renamed.
  ASSERT_TRUE(isDir(clips));
  mkdir((dir.path + "/cb").c_str(), 0700);
  mkdir((dir.path + "/cb/volume").c_str(), 0700);
  std::ofstream(clips + "/lib") << "x";
  SetupVolumeHeader = live();
  CurrentPartition = 0;
  SetupMenuSC();
  // The name field is edited after the preview: the entry keeps its format and its clips.
  std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "Prime");
  SetupPartitionApply();
  EXPECT_EQ(Asked, 0);
  EXPECT_FALSE(isDir(clips));
  EXPECT_TRUE(std::ifstream(clipDir("Prime") + "/lib").good());
  EXPECT_STREQ(ZevezAzavePartitionName, "Prime");
  EXPECT_EQ(QuitOnExit, 1);
  EXPECT_EQ(std::string(live().partitions[0].path), clipDir("Prime"));
  checkTable();

  // A name that changes only its case names another directory: the clips go there too, where
  // the entry will look for them, and none is left behind in the old one.
  SetupVolumeHeader = live();
  SetupMenuSC();
  std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "PRIME");
  SetupPartitionApply();
  EXPECT_FALSE(isDir(clipDir("Prime")));
  EXPECT_TRUE(std::ifstream(clipDir("PRIME") + "/lib").good());
  EXPECT_STREQ(ZevezAzavePartitionName, "PRIME");
  EXPECT_EQ(std::string(live().partitions[0].path), clipDir("PRIME"));
  checkTable();
}

int ReelsCleared = 0;

// The clip files on disk (the desktop as last saved) hold frame 10 alone.
int savedDesktop(FrameRefMapSA* map, const char*) {
  const int32_t held[] = {10};
  map->incRef(held, 1);
  return 0;
}

std::vector<std::string> ResetDirectories;

// A partition without a name would take the volume's folder, which holds every other
// partition's clip directory, as its own: its libraries and desktop would lie among theirs,
// an initialisation would clear that folder, and a later rename could not take them along.
// A change, split or add to an empty name is refused before anything is asked, reset or
// written. A name of blanks has a directory of its own and is taken.
TEST_F(Setup, AnEmptyNameIsRefusedBeforeAnythingChanges) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  make(1, "Other", 40, H + 100 * kFrame);
  mkdir((dir.path + "/cb").c_str(), 0700);
  mkdir((dir.path + "/cb/volume").c_str(), 0700);
  CreatePartitionDir(1, 1);
  std::ofstream(clipDir("Other") + "/lib") << "x";
  ShellNeighbours.clipMgtResetClipLibraries = [](const char* d) { ResetDirectories.push_back(d); };
  ShellNeighbours.ReelsEmpty = [] { ++ReelsCleared; };
  struct Restore {
    ~Restore() {
      ShellNeighbours.clipMgtResetClipLibraries = nullptr;
      ShellNeighbours.ReelsEmpty = nullptr;
    }
  } restore;
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = AddProxyDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  AddAspectRatioNumeric.FloatValue = 1.0f;
  const std::string openName = ZevezAzavePartitionName;
  const struct {
    const char* what;
    int32_t action, partition, width;
  } cases[] = {
      {"rename of another partition", 0, 1, 64},
      {"rename of the open partition", 0, 0, 64},
      {"destructive change of another partition", 0, 1, 32},
      {"destructive change of the open partition", 0, 0, 32},
      {"split", 1, 1, 64},
      {"add", 3, 0, 64},
  };
  for (const auto& c : cases) {
    SetupVolumeHeader = live();
    CurrentPartition = c.partition;
    SetupPartitionAction = c.action;
    SetupMenuSC();
    char* field = c.action == 0   ? SetupPartitionSelectedNameString
                  : c.action == 1 ? SetupPartitionSplitNameString
                                  : SetupPartitionAddNameString;
    field[0] = 0;
    if (c.width != 64) {
      ChangeFrameWidthNumeric.Value = c.width;
      SetupChangePreview();
    }
    std::vector<uint8_t> before(VK_HEADER_SIZE), after(VK_HEADER_SIZE);
    live().encode(before.data());
    Asked = ReelsCleared = 0;
    QuitOnExit = 0;
    ResetDirectories.clear();
    EXPECT_EQ(errorOf(SetupPartitionApply), 122) << c.what;
    EXPECT_STREQ(ERROR_Buffer, ErrorText(122)) << c.what;
    EXPECT_EQ(Asked, 0) << c.what;
    EXPECT_EQ(ReelsCleared, 0) << c.what;
    EXPECT_EQ(QuitOnExit, 0) << c.what;
    EXPECT_TRUE(ResetDirectories.empty()) << c.what << ": " << ResetDirectories.front();
    live().encode(after.data());
    EXPECT_EQ(before, after) << c.what << ": the header changed";
    EXPECT_TRUE(std::ifstream(clipDir("Other") + "/lib").good()) << c.what;
    EXPECT_TRUE(isDir(clips)) << c.what;
    EXPECT_EQ(ZevezAzavePartitionName, openName) << c.what;
    std::snprintf(field, SetupNameSize, "Untitled");
  }
  checkTable();

  // Blanks: a directory of underscores beside the others.
  SetupVolumeHeader = live();
  CurrentPartition = 0;
  SetupPartitionAction = 3;
  SetupMenuSC();
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "  ");
  ASSERT_EQ(errorOf(SetupPartitionApply), 0);
  EXPECT_STREQ(live().partitions[2].name, "  ");
  EXPECT_EQ(std::string(live().partitions[2].path), clipDir("__"));
  EXPECT_TRUE(isDir(clipDir("__")));
  checkTable();
}

// Changes of the open partition that keep its clips keep its live counts, whatever the clip
// files on disk hold: a frame taken since the desktop was last saved stays taken, a shield of
// the previous desktop stays, and neither is handed out again. A new proxy layout changes the
// number of frames; the counts of the frames that remain are carried over.
TEST_F(Setup, ChangesThatKeepTheClipsKeepTheLiveCounts) {
  mkdir((dir.path + "/cb").c_str(), 0700);
  mkdir((dir.path + "/cb/volume").c_str(), 0700);
  // The map as the first opening counted it from those files.
  SetPartitionRefCounter(savedDesktop);
  ASSERT_EQ(allocFreeFrame(), 10);
  // The proxy regeneration reads the referenced frames and makes their proxies here.
  std::vector<uint8_t> frame(FrameTransferSize() * 2), work(FrameTransferSize() * 2);
  FrameA = frame.data();
  ProxyBuffer = work.data();
  ShellNeighbours.ReelsEmpty = [] { ++ReelsCleared; };
  struct Restore {
    ~Restore() {
      ShellNeighbours.ReelsEmpty = nullptr;
      SetPartitionRefCounter(nullptr);
      FrameA = nullptr;
      ProxyBuffer = nullptr;
    }
  } restore;

  struct Case {
    const char* what;
    float aspect, proxyRatio;
    const char* rename;  // the name field edited after the preview, or null
  } cases[] = {
      {"aspect only", 1.777f, 1.0f, nullptr},
      {"proxies, fewer frames", 1.777f, 0.5f, nullptr},
      {"no proxies again, more frames", 1.777f, 1.0f, nullptr},
      {"rename", 1.777f, 1.0f, "Prime"},
  };
  for (const Case& k : cases) {
    const int32_t made = allocFreeFrame();
    const int32_t undo = allocFreeFrame();
    shieldFrame(undo);
    decFrameRef(undo);
    ASSERT_EQ(getFrameRef(made), 1) << k.what;
    const int32_t freeBefore = getNbFreeFrames(), totalBefore = FramesTotal;

    SetupVolumeHeader = live();
    CurrentPartition = 0;
    SetupPartitionAction = 0;
    SetupMenuSC();
    ChangeAspectRatioNumeric.FloatValue = k.aspect;
    ChangeProxySizeNumeric.FloatValue = k.proxyRatio;
    SetupChangePreview();
    if (k.rename) std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "%s", k.rename);
    ReelsCleared = 0;
    SetupPartitionApply();
    EXPECT_EQ(ReelsCleared, 0) << k.what;
    EXPECT_FLOAT_EQ(live().partitions[0].proxyratio, k.proxyRatio) << k.what;
    if (k.rename) {
      EXPECT_STREQ(live().partitions[0].name, k.rename);
    }
    checkTable();

    EXPECT_EQ(getFrameRef(made), 1) << k.what << ": the new clip's frame lost its reference";
    EXPECT_EQ(getFrameRef(10), 1) << k.what;
    EXPECT_EQ(getNbFreeFrames(), freeBefore + FramesTotal - totalBefore) << k.what;
    // Every free frame handed out: none is the clip's or the shielded one.
    std::vector<int32_t> taken;
    for (int32_t n = getNbFreeFrames(); n > 0; --n) taken.push_back(allocFreeFrame());
    for (int32_t f : taken) {
      EXPECT_TRUE(f >= 10 && f != made && f != undo) << k.what << ": frame " << f << " handed out";
      decFrameRef(f);
    }
  }
}

// Changes of the open partition: a new width asks and empties the reels; its own name in
// another case is a destructive change that keeps the old directory on disk; a smaller frame
// count is destructive only while referenced frames lie past the new end; a proxy ratio of
// 1.0 asks for no regeneration.
TEST_F(Setup, ChangesOfTheCurrentPartitionByTheirDestructiveness) {
  ShellNeighbours.ReelsEmpty = [] { ++ReelsCleared; };
  struct Step {
    const char* what;
    const char* name;     // the name field when the preview is made
    int32_t width;
    float proxyRatio;
    int32_t referenced;   // a frame given a reference first (-1 none), counted from the end
    int asked, cleared;
  } steps[] = {
      {"width", "Main", 32, 1.0f, -1, 1, 1},
      {"own name in another case", "main", 32, 1.0f, -1, 1, 1},
      {"proxies with a referenced frame past the new end", "main", 32, 0.5f, 1, 1, 1},
      {"proxies back without one", "main", 32, 1.0f, -1, 0, 0},
      {"proxies without one", "main", 32, 0.5f, -1, 1, 0},
  };
  for (const Step& k : steps) {
    SetupVolumeHeader = live();
    CurrentPartition = 0;
    SetupPartitionAction = 0;
    SetupMenuSC();
    const int32_t oldFrames = live().partitions[0].frames;
    if (k.referenced >= 0) {
      const int32_t f = oldFrames - k.referenced;
      updateFrameRefMap(&f, 1);
    }
    std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "%s", k.name);
    ChangeFrameWidthNumeric.Value = k.width;
    ChangeProxySizeNumeric.FloatValue = k.proxyRatio;
    SetupChangePreview();
    if (k.referenced >= 0) {
      ASSERT_LT(SetupVolumeHeader.partitions[0].frames, oldFrames) << k.what;
    }
    Asked = ReelsCleared = 0;
    QuitOnExit = 0;
    SetupPartitionApply();
    EXPECT_EQ(Asked, k.asked) << k.what;
    EXPECT_EQ(ReelsCleared, k.cleared) << k.what;
    EXPECT_EQ(live().partitions[0].width, k.width) << k.what;
    EXPECT_STREQ(live().partitions[0].name, k.name) << k.what;
    EXPECT_FLOAT_EQ(live().partitions[0].proxyratio, k.proxyRatio) << k.what;
    EXPECT_EQ(live().partitions[0].proxyregen, 0) << k.what << ": the open partition regenerates in place";
    if (k.cleared) {
      EXPECT_EQ(QuitOnExit, 1) << k.what;
    }
    checkTable();
  }
  // The directory the entry recorded before the case change stays on disk.
  EXPECT_TRUE(isDir(clips));

  // A partition that is not open: a ratio of 1.0 after 0.5 leaves no regeneration flag.
  make(1, "Other", 40, H + 100 * kFrame);
  for (float ratio : {0.5f, 1.0f}) {
    SetupVolumeHeader = live();
    CurrentPartition = 1;
    SetupMenuSC();
    ChangeProxySizeNumeric.FloatValue = ratio;
    SetupChangePreview();
    SetupPartitionApply();
    EXPECT_EQ(live().partitions[1].proxyregen, ratio == 1.0f ? 0 : 1) << ratio;
  }
  ShellNeighbours.ReelsEmpty = nullptr;
}

TEST_F(Setup, SplitOfTheCurrentPartitionKeepsTheTablePacked) {
  PartitionSplitNumericNew.Value = 30;
  PartitionSplitSC();
  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "B");
  apply(1, 0);
  const VKVolumeHeader h = live();
  EXPECT_EQ(h.partitions[0].nblks, 1330u);
  EXPECT_EQ(h.partitions[1].nblks, 570u);
  EXPECT_EQ(h.partitions[1].firstlbn, h.partitions[0].firstlbn + 1330);
  EXPECT_STREQ(h.partitions[1].name, "B");
  EXPECT_EQ(QuitOnExit, 1);
  EXPECT_EQ(SetupPartitionAction, 0);
  checkTable();

  // A name already used, and a half of 10 frames or fewer, are refused before acting.
  SetupVolumeHeader = live();
  CurrentPartition = 1;
  SetupPartitionAction = 1;
  EXPECT_EQ(errorOf([] { SetupPartitionApply(); }), 292);
  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "C");
  PartitionSplitNumeric.Value = 99;
  EXPECT_EQ(errorOf([] { SetupPartitionApply(); }), 119);
  EXPECT_EQ(live().partitions[2].type, -1);

  // A split of a partition that is not open empties that one's directory and leaves the clip
  // directory the open partition's: its desktop is saved there still.
  const std::string open = ClipDirectory;
  ASSERT_TRUE(isDir(clipDir("B")));
  PartitionSplitNumeric.Value = 50;
  apply(1, 1);
  EXPECT_STREQ(live().partitions[2].name, "C");
  EXPECT_EQ(ClipDirectory, open);
  checkTable();
}

TEST_F(Setup, SplitAndDeleteBelowTheCurrentPartitionKeepItsFramesAndCounts) {
  make(1, "P1", 40, H + 100 * kFrame);
  make(2, "P2", 20, H + 140 * kFrame);
  make(3, "P3", 20, H + 160 * kFrame);
  for (int k = 1; k <= 3; ++k) CreatePartitionDir(k, 1);
  ReadVolumeHeader(2);
  ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
  std::vector<uint8_t> frame(64 * 48 * 3 + 512), back(frame.size());
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7);
  const int32_t f = allocFreeFrame();
  ASSERT_GE(f, 10);
  ASSERT_EQ(WriteVideoFrame(frame.data(), f, 0, nullptr), 0);
  // Identities set since the map was saved: they follow the partition, not its old entry.
  const FrameId first(7, 1000, 1), second(7, 1000, 2);
  setFrameId(f, first);

  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "New");
  apply(1, 1);
  const VKVolumeHeader h = live();
  EXPECT_STREQ(h.partitions[2].name, "New");
  EXPECT_STREQ(h.partitions[3].name, "P2");
  EXPECT_STREQ(h.partitions[4].name, "P3");
  EXPECT_EQ(ZevezAzavePartition, 3);
  EXPECT_EQ(getFrameRef(f), 1) << "the map moved with its entry";
  EXPECT_EQ(getFrameNb(first), f);
  EXPECT_NE(access((clipDir("New") + "/.frameidmap").c_str(), F_OK), 0);
  EXPECT_STREQ(ClipDirectory, clipDir("P2").c_str());
  resetFrameId(f);
  setFrameId(f, second);
  ASSERT_EQ(ReadVideoFrame(back.data(), f), 0);
  EXPECT_EQ(0, std::memcmp(back.data(), frame.data(), 64 * 48 * 3));
  checkTable();

  // Delete entry 0: every other partition moves down, entry 15 is free.
  apply(2, 0);
  const VKVolumeHeader d = live();
  EXPECT_STREQ(d.partitions[0].name, "P1");
  EXPECT_STREQ(d.partitions[2].name, "P2");
  EXPECT_EQ(d.partitions[15].type, -1);
  EXPECT_EQ(ZevezAzavePartition, 2);
  EXPECT_EQ(getFrameRef(f), 1);
  EXPECT_EQ(getFrameNb(second), f);
  ASSERT_EQ(ReadVideoFrame(back.data(), f), 0);
  EXPECT_EQ(0, std::memcmp(back.data(), frame.data(), 64 * 48 * 3));
  checkTable();

  // The current partition is kept out of a delete.
  EXPECT_EQ(errorOf([] {
              CurrentPartition = 2;
              SetupPartitionAction = 2;
              SetupPartitionApply();
            }),
            120);
  EXPECT_STREQ(live().partitions[2].name, "P2");
}

// A table read from a volume need not be packed. A split moves the entries from the one
// after it up to the first free entry above it by one and leaves the others where they are:
// every partition is kept with its blocks, the open one stays open wherever it lies. With no
// free entry above the one split it is refused (291) before anything is asked, and the menu
// does not offer it.
struct SplitLayout {
  const char* name;
  std::vector<int> used;  // entries in use besides entry 0, "Main"
  int split, open;
  bool fits;
};

void PrintTo(const SplitLayout& l, std::ostream* os) { *os << l.name; }

std::vector<int> entries(int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(k);
  return v;
}

class SetupSplit : public Setup, public ::testing::WithParamInterface<SplitLayout> {};

TEST_P(SetupSplit, KeepsEveryPartitionOrIsRefused) {
  const SplitLayout& c = GetParam();
  uint32_t first = H + 100 * kFrame;
  for (int k : c.used) {
    const std::string name = "P" + std::to_string(k);
    const uint32_t frames = k == c.split || k == c.open ? 40 : 16;
    make(k, name.c_str(), frames, first);
    CreatePartitionDir(k, 1);
    first += frames * kFrame;
  }
  if (c.open != 0) ReadVolumeHeader(c.open);
  const VKVolumeHeader before = live();
  const std::string open = before.partitions[c.open].name;
  bool packed = true;
  int gap = -1;  // the first free entry above the one split
  for (int k = 1; k < VK_NPARTAB; ++k) {
    if (before.partitions[k].type != -1 && before.partitions[k - 1].type == -1) packed = false;
    if (k > c.split && gap == -1 && before.partitions[k].type == -1) gap = k;
  }
  std::vector<uint8_t> a(VK_HEADER_SIZE), b(VK_HEADER_SIZE);
  before.encode(a.data());

  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "New");
  SetupVolumeHeader = before;
  CurrentPartition = c.split;
  SetupPartitionAction = 1;
  SetupMenuSC();
  EXPECT_EQ(SetupPartitionSplitEnable, c.fits ? 1 : 0);
  const int32_t e = errorOf(SetupPartitionApply);
  const VKVolumeHeader after = live();
  if (!c.fits) {
    EXPECT_EQ(e, 291);
    EXPECT_EQ(Asked, 0);
    after.encode(b.data());
    EXPECT_EQ(a, b) << "the table changed";
    return;
  }
  ASSERT_EQ(e, 0);
  EXPECT_EQ(Asked, 1);
  for (int k = 0; k < VK_NPARTAB; ++k) {
    const VKPartitionTable& was = before.partitions[k];
    if (was.type == -1 || k == c.split) continue;
    const int to = k > c.split && k < gap ? k + 1 : k;
    const VKPartitionTable& now = after.partitions[to];
    EXPECT_EQ(now.type, was.type) << was.name;
    EXPECT_STREQ(now.name, was.name) << "entry " << to;
    EXPECT_EQ(now.firstlbn, was.firstlbn) << was.name;
    EXPECT_EQ(now.nblks, was.nblks) << was.name;
  }
  const VKPartitionTable& old = before.partitions[c.split];
  const VKPartitionTable& kept = after.partitions[c.split];
  const VKPartitionTable& added = after.partitions[c.split + 1];
  EXPECT_STREQ(kept.name, old.name);
  EXPECT_STREQ(added.name, "New");
  EXPECT_EQ(kept.firstlbn, old.firstlbn);
  EXPECT_EQ(added.firstlbn, old.firstlbn + kept.nblks);
  EXPECT_EQ(uint64_t(kept.nblks) + added.nblks, uint64_t(old.nblks));
  int inUse = 0;
  for (int k = 0; k < VK_NPARTAB; ++k) inUse += after.partitions[k].type != -1 ? 1 : 0;
  EXPECT_EQ(inUse, int(c.used.size()) + 2);
  EXPECT_EQ(after.partitions[ZevezAzavePartition].name, open);
  checkTable(packed);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SetupSplit,
    ::testing::Values(SplitLayout{"GapWithTheLastEntryInUse", {15}, 0, 0, true},
                      SplitLayout{"GapAboveTheSplitOne", {1, 15}, 1, 0, true},
                      SplitLayout{"GapRightAfterTheSplitOne", {1, 3, 15}, 1, 0, true},
                      SplitLayout{"Packed", entries(1, 14), 7, 0, true},
                      SplitLayout{"TheOpenOneMovesUp", {1, 2, 15}, 1, 2, true},
                      SplitLayout{"TheOpenOneAboveTheGapStays", {1, 5, 6}, 1, 6, true},
                      SplitLayout{"AllSixteenInUse", entries(1, 15), 0, 0, false},
                      SplitLayout{"FreeOnlyBelowTheSplitOne", entries(2, 15), 5, 0, false}),
    [](const ::testing::TestParamInfo<SplitLayout>& i) { return std::string(i.param.name); });

TEST_F(Setup, AddTakesTheFreeStretchAndTurnsBackToChangeWhenFull) {
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = AddProxyDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  AddAspectRatioNumeric.FloatValue = 1.0f;
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "Extra");
  apply(3, 0);
  const VKVolumeHeader h = live();
  EXPECT_STREQ(h.partitions[1].name, "Extra");
  EXPECT_EQ(h.partitions[1].firstlbn, H + 100 * kFrame);
  EXPECT_EQ(h.partitions[1].nblks, B - 100 * kFrame);
  EXPECT_EQ(VolumeGetFree(), 0u);
  EXPECT_EQ(SetupPartitionAction, 0);
  checkTable();

  // No free blocks: the preview holds no frame and nothing is touched.
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "More");
  apply(3, 0);
  EXPECT_EQ(live().partitions[2].type, -1);
  checkTable();
}

// A proxy size too small for the frame gives proxies of no lines or no pixels, which the
// store cannot open: the previews show no pictures and the apply refuses the entry (119)
// before anything is written, for a change of another partition, an add and a change of the
// open one. A size that gives one line is applied and opens.
TEST_F(Setup, ProxiesOfNoPixelsAreRefusedBeforeTheHeaderIsWritten) {
  make(1, "Other", 100, H + 100 * kFrame);
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "Extra");
  auto header = [this] {
    std::vector<uint8_t> bytes(VK_HEADER_SIZE);
    live().encode(bytes.data());
    return bytes;
  };
  struct Case {
    int32_t width, height;
    float ratio;
    bool opens;
  } cases[] = {
      {64, 48, 0.01f, false},   // neither a line nor a pixel
      {20, 486, 0.01f, false},  // lines of no pixels
      {100, 99, 0.01f, false},  // no line
      {100, 100, 0.01f, true},  // one line of 4 pixels
  };
  for (const Case& k : cases) {
    const std::string what = std::to_string(k.width) + " x " + std::to_string(k.height);
    // Another partition, then an add, then the open partition.
    for (const int32_t target : {1, 2, 0}) {
      const std::string where = what + (target == 0 ? ", open partition" : target == 1 ? ", other" : ", add");
      SetupVolumeHeader = live();
      if (target == 2) {
        CurrentPartition = 0;
        SetupPartitionAction = 3;
        AddFrameWidthNumeric.Value = k.width;
        AddFrameHeightNumeric.Value = k.height;
        AddFrameDepth = AddProxyDepth = 0;
        AddAspectRatioNumeric.FloatValue = 1.0f;
        AddProxySizeNumeric.FloatValue = k.ratio;
        SetupMenuSC();
        EXPECT_EQ(AddFrames > 0, k.opens) << where;
      } else {
        CurrentPartition = target;
        SetupPartitionAction = 0;
        SetupMenuSC();
        std::snprintf(SetupPartitionSelectedNameString, SetupNameSize, "%s", target == 0 ? "Main" : "Other");
        ChangeFrameWidthNumeric.Value = k.width;
        ChangeFrameHeightNumeric.Value = k.height;
        ChangeProxySizeNumeric.FloatValue = k.ratio;
        SetupChangePreview();
        EXPECT_EQ(SetupFrames > 0, k.opens) << where;
      }
      const std::vector<uint8_t> before = header();
      const int32_t e = errorOf(SetupPartitionApply);
      if (!k.opens) {
        EXPECT_EQ(e, 119) << where;
        EXPECT_TRUE(header() == before) << where << ": the header was written";
        continue;
      }
      ASSERT_EQ(e, 0) << where;
      const VKPartitionTable t = live().partitions[target];
      EXPECT_EQ(t.width, k.width) << where;
      EXPECT_EQ(t.proxywidth, 4) << where;
      EXPECT_EQ(t.proxyheight, 1) << where;
      EXPECT_EQ(OpenPartition(target), 0) << where;
      ASSERT_EQ(OpenPartition(0), 0) << where;
    }
  }
  checkTable();
}

// A volume on a device of more blocks than 32 bits count: the free size is what the
// partitions leave of the volume, the length of the free stretch, and add is offered only
// while some is left; also on a volume whose header counted 2^32 - 1 volume blocks.
class SetupLargeVolume : public VolumeFixture {};

TEST_F(SetupLargeVolume, TheFreeSizeIsWhatThePartitionsLeave) {
  device = dir.path + "/volume";
  clips = dir.path + "/clips";
  const uint64_t bytes = ((uint64_t(1) << 32) + 4096) * 512;
  if (OpenVolume(device.c_str(), bytes, 1, 1) != 0) GTEST_SKIP() << "no sparse 2 TiB file here";
  std::snprintf(ZevezAzaveName, sizeof ZevezAzaveName, "%s", device.c_str());
  std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s", (dir.path + "/cb").c_str());
  const uint64_t H = uint64_t(GetVolumeHeaderDiskBlockSize());
  const uint64_t B = UINT32_MAX - H;  // the blocks after the header up to block 2^32 - 1
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = AddProxyDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  for (const bool earlier : {false, true}) {
    if (earlier) {
      // The header as a volume made before kept it: 2^32 - 1 volume blocks.
      CloseVolume();
      const int fd = open(device.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      ASSERT_EQ(pwrite(fd, all, 4, 268), 4);
      close(fd);
      ASSERT_EQ(OpenVolume(device.c_str(), bytes, 1, 0), 0);
      ASSERT_EQ(ReadVolumeHeaderL(), 0);
    }
    VKVolumeHeader h;
    ASSERT_EQ(GetVolumeParameters(&h), 0);
    EXPECT_EQ(h.volumeblocks, earlier ? UINT32_MAX : B);
    const struct {
      const char* what;
      uint64_t partition;
    } cases[] = {{"empty", 0}, {"half used", B / 2}, {"full", B}};
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + (earlier ? ", earlier header" : "");
      if (c.partition) {
        ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(c.partition), uint32_t(H), 64, 48, 3, 1.0f,
                                   1.0f, 3, 0),
                  0)
            << what;
      } else {
        ASSERT_EQ(CreatePartitionL(0, -1, "", "", 0, 0, 0, 0, 0, 1.0f, 1.0f, 3, 0), 0);
      }
      EXPECT_EQ(VolumeGetUsed(), H + c.partition) << what;
      EXPECT_EQ(VolumeGetFree(), B - c.partition) << what;
      uint32_t size = 0;
      const uint32_t start = VolumeFindFreeBlocks(&size);
      if (c.partition < B) {
        EXPECT_EQ(start, H + c.partition) << what;
      }
      EXPECT_EQ(size, B - c.partition) << what;
      if (c.partition) {
        ASSERT_EQ(GetVolumeParameters(&SetupVolumeHeader), 0);
        CurrentPartition = 0;
        SetupPartitionAction = 3;
        SetupActionSC();
        EXPECT_EQ(SetupPartitionAddEnable, c.partition < B ? 1 : 0) << what;
      }
    }
  }
  SetupPartitionAction = 0;
}

// What the display functions draw, through two recording buttons: the text of every title
// drawn, its item's width, and whether it was drawn in the active (status) style.
struct Drawn {
  std::string text;
  int width;
  bool active;
};
std::vector<Drawn> Titles;

void RecordTitle(int32_t x, int32_t, const char* text, int32_t) {
  Titles.push_back({text, ButtonCanvasRight - ButtonCanvasLeft + 1, x % 2 == 1});
}

class SetupDisplays : public Setup {
 protected:
  static void SetUpTestSuite() {
    prefposition(0, 639, 0, 479);
    window = winopen("set-up");
    RGBmode();
    gconfig();
    ortho2(-0.5f, 639.5f, -0.5f, 479.5f);
  }
  // Closed again: a window left open keeps the screen at its size for a later test's own.
  static void TearDownTestSuite() {
    winclose(window);
    window = 0;
  }
  static inline int32_t window = 0;
  void SetUp() override {
    Setup::SetUp();
    // Button 1 draws inactive titles at the item's x, button 2 active ones one pixel on.
    saved[0] = MenuButtons[1];
    saved[1] = MenuButtons[2];
    MenuButtons[1] = {"inactive", inactiveShape, 4};
    MenuButtons[2] = {"active", activeShape, 7};
    previous = SetAltStrPrtFunc(RecordTitle);
    Titles.clear();
  }
  void TearDown() override {
    SetAltStrPrtFunc(previous);
    MenuButtons[1] = saved[0];
    MenuButtons[2] = saved[1];
    MenuItem = nullptr;
    Setup::TearDown();
  }

  // Runs a display function for an item of that row, number and title at x = 100.
  std::vector<Drawn> draw(void (*display)(), int32_t number, const char* title, int16_t width = 300) {
    static MenuFunctionRecord row;
    row.Name = "display";
    row.Kind = MENU_INT;
    row.Data = &placeholderValue;
    titles[0] = title;
    MenuItemRecord item{};
    item.Function = &row;
    item.Titles = titles;
    item.TitleCount = 1;
    item.Bits = ITEM_OWN_VALUE;
    item.OwnValue = number;
    item.ScreenX = 100, item.ScreenY = 100, item.Width = width, item.Height = 20;
    item.InActiveButton = 1, item.ActiveButton = 2;
    MenuCheckTitleFormats(&item);
    MenuItem = &item;
    Titles.clear();
    display();
    MenuItem = nullptr;
    return Titles;
  }
  std::string text(void (*display)(), int32_t number, const char* title) {
    const std::vector<Drawn> d = draw(display, number, title);
    return d.empty() ? "(nothing)" : d.back().text;
  }

  int16_t inactiveShape[4] = {SHAPE_AFONTNO, 1, SHAPE_NAME, SHAPE_END};
  int16_t activeShape[7] = {SHAPE_AFONTNO, 1, SHAPE_NAMEAT, 1, 0, SHAPE_NAME, SHAPE_END};
  MenuButtonEntry saved[2];
  MenuAltTextFunction previous = nullptr;
  const char* titles[1] = {""};
  int32_t placeholderValue = 0;
};

TEST_F(SetupDisplays, TheTableShowsTheLiveEntries) {
  // Entry 1 of 4096 blocks after entry 0; entry 2 fills the rest: the volume is full.
  ASSERT_EQ(CreatePartitionL(1, 0, "Half", clipDir("Half").c_str(), 4096, H + 100 * kFrame, 64, 48, 3, 1.0f, 1.0f,
                             3, 0),
            0);
  const uint32_t rest = B - 100 * kFrame - 4096;
  ASSERT_EQ(CreatePartitionL(2, 0, "Rest", clipDir("Rest").c_str(), rest, H + 100 * kFrame + 4096, 64, 48, 3, 1.0f,
                             1.0f, 3, 0),
            0);
  ASSERT_EQ(WriteVolumeHeaderL(), 0);
  char want[64];

  struct Case {
    void (*display)();
    int32_t number;
    const char* title;
    std::string shown;
  };
  std::snprintf(want, sizeof want, "%.2f MB", double(B) / 2048.0);
  const std::string size = want;
  std::snprintf(want, sizeof want, "%.1f %%", 4096.0 * 100.0 / B);
  const std::string share = want;
  const Case cases[] = {
      {SetupDisplayVolumeSize, 0, "%.2f MB", size},
      {SetupDisplayVolumeFree, 0, "%.0f MB", "0 MB"},
      {SetupDisplayPartitionName, 0, "%s", "Main"},
      {SetupDisplayPartitionName, 1, "Name %s", "Name Half"},
      {SetupDisplayPartitionSizeMB, 1, "%.0f MB", "2 MB"},
      {SetupDisplayPartitionSizePercent, 1, "%.1f %%", share},
      {SetupDisplayPartitionSizeFrames, 0, "%d", "90"},
      {SetupDisplayPartitionSizeFrames, 1, "%d", std::to_string(4096 / kFrame - 10)},
      {SetupDisplayPartitionNumber, 1, "1", "1"},
      // An entry not in use shows nothing.
      {SetupDisplayPartitionName, 3, "%s", "(nothing)"},
      {SetupDisplayPartitionSizeMB, 3, "%.0f MB", "(nothing)"},
      {SetupDisplayPartitionSizeFrames, 3, "%d", "(nothing)"},
      {SetupDisplayPartitionNumber, 3, "3", "(nothing)"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.display, c.number, c.title), c.shown) << c.title << " " << c.number;

  // The current partition's number is drawn in the status style, the others plainly.
  ASSERT_EQ(draw(SetupDisplayPartitionNumber, 0, "0").size(), 1u);
  EXPECT_TRUE(draw(SetupDisplayPartitionNumber, 0, "0")[0].active);
  EXPECT_FALSE(draw(SetupDisplayPartitionNumber, 1, "1")[0].active);
  // The size bar: 10 + share x (width - 10) pixels.
  const std::vector<Drawn> bar = draw(SetupDisplayPartitionSizeBar, 1, "bar", 300);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].width, int(10 + float(4096.0 / B * 290)));
  EXPECT_TRUE(draw(SetupDisplayPartitionSizeBar, 3, "bar").empty());

  // A full volume: no add or enlarge, the free stretch is empty at the end of the volume and
  // the add preview holds no frame.
  uint32_t stretch = 1;
  EXPECT_EQ(VolumeFindFreeBlocks(&stretch), H + B);
  EXPECT_EQ(stretch, 0u);
  SetupVolumeHeader = live();
  CurrentPartition = 0;
  SetupPartitionAction = 3;
  SetupActionSC();
  EXPECT_EQ(SetupPartitionAddEnable, 0);
  EXPECT_EQ(AddFrames, 0);
  SetupPartitionAction = 4;
  SetupActionSC();
  EXPECT_EQ(SetupPartitionEnlargeEnable, 0);

  // Entry 1 deleted: its 4096 blocks are free, 2 MB.
  apply(2, 1);
  EXPECT_EQ(text(SetupDisplayVolumeFree, 0, "%.0f MB"), "2 MB");
  EXPECT_EQ(text(SetupDisplayPartitionName, 1, "%s"), "Rest");
  checkTable();
}

TEST_F(SetupDisplays, SplitPreviewsShareThePercentFramesAndBlocks) {
  PartitionSplitNumericNew.Value = 30;
  PartitionSplitSC();
  ::Setup();
  EXPECT_EQ(text(SetupDisplayPartitionSplit, 0, "%d"), "70");
  EXPECT_EQ(text(SetupDisplayPartitionSplit, 1, "%d"), "30");
  // SetupFrames holds the 90 pictures; the split shares 80 of them.
  EXPECT_EQ(text(SetupDisplayPartitionSplitFrames, 0, "%d"), "56");
  EXPECT_EQ(text(SetupDisplayPartitionSplitFrames, 1, "%d"), "24");
  char want[32];
  std::snprintf(want, sizeof want, "%.3f", 1900.0 / 2048.0 * 0.7);
  EXPECT_EQ(text(SetupDisplayPartitionSplitMB, 0, "%.3f"), want);
  const std::vector<Drawn> bar = draw(SetupDisplayPartitionSplitSizeBar, 1, "bar", 300);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].width, int(10 + float(1900.0 * (1.0 - 0.7) / B * 290)));
}

// A typed width or height redraws the previews on the screen itself: the items bound to the
// picture count and to the change fields reach the front buffer, showing the new count.
class SetupPreviewShown : public Setup {
 protected:
  static void SetUpTestSuite() {
    // The screen of its own size: another suite may have left a smaller one.
    irisgl::setScreenSize(640, 480);
    prefposition(0, 639, 0, 479);
    window = winopen("previews");
    RGBmode();
    doublebuffer();
    gconfig();
    ortho2(-0.5f, 639.5f, -0.5f, 479.5f);
  }
  static void TearDownTestSuite() {
    winclose(window);
    window = 0;
    irisgl::setScreenSize(1280, 1024);
  }
  static inline int32_t window = 0;
  static constexpr int16_t First = 20;
  static constexpr uint32_t Red = 0xFF0000FF, Black = 0xFF000000;

  static MenuFunctionRecord* row(const char* name) {
    for (MenuFunctionRecord* r = ConfigMenuFunctions; r->Kind != MENU_END; ++r)
      if (std::strcmp(r->Name, name) == 0) return r;
    ADD_FAILURE() << "no row " << name;
    return nullptr;
  }

  void SetUp() override {
    Setup::SetUp();
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    GraphicsInitFlag = 1;
    GraphicsScreen();
    GraphicsKnownState();
    saved = MenuButtons[1];
    MenuButtons[1] = {"filled", shape, int32_t(sizeof shape / sizeof shape[0])};
    MenuColors[1].Display = Red;
    previous = SetAltStrPrtFunc(RecordTitle);
    // One menu of the preview items, each 200 x 20 in a row of its own.
    MenuList[1] = MenuListEntry{uint16_t(First), 0, "set-up", nullptr, 0, 0, nullptr, 0};
    menus = FlexMenuListCount;
    FlexMenuListCount = 2;
    MenuCurrent = 1;
    for (size_t i = 0; i <= std::size(names); ++i) MenuItems[First + i] = MenuItemRecord{};
    for (size_t i = 0; i < std::size(names); ++i) {
      MenuItemRecord& item = MenuItems[First + i];
      item.Function = row(names[i]);
      item.Titles = &titles[i];
      item.TitleCount = 1;
      item.ScreenX = 10, item.ScreenY = int16_t(10 + 30 * i), item.Width = 200, item.Height = 20;
      item.InActiveButton = item.ActiveButton = 1;
      item.InActiveColor = item.ActiveColor = 1;
      MenuCheckTitleFormats(&item);
    }
    MenuItems[First + std::size(names)].Function = &end;
  }
  void TearDown() override {
    for (size_t i = 0; i <= std::size(names); ++i) MenuItems[First + i] = MenuItemRecord{};
    MenuCurrent = 0;
    FlexMenuListCount = menus;
    SetAltStrPrtFunc(previous);
    MenuButtons[1] = saved;
    GraphicsInitFlag = 0;
    Setup::TearDown();
  }

  static uint32_t frontAt(int x, int y) {
    uint32_t p = 0;
    readsource(SRC_FRONT);
    lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), &p);
    readsource(SRC_AUTO);
    return px::load32(reinterpret_cast<const uint8_t*>(&p)) | 0xFF000000;
  }

  static constexpr const char* names[] = {"SetupPartitionFrames",      "SetupPartitionWidth",
                                          "SetupPartitionHeight",      "SetupPartitionAspectRatio",
                                          "SetupPartitionProxySize",   "SetupPartitionAddFrames"};
  const char* titles[std::size(names)] = {"Pictures %d", "%d", "%d", "%.3f", "%.2f", "Pictures %d"};
  int16_t shape[11] = {SHAPE_COLOR, 1, SHAPE_RECTF, 0, 0, -1, -1, SHAPE_AFONTNO, 1, SHAPE_NAME, SHAPE_END};
  MenuFunctionRecord end = MENU_TABLE_END;
  MenuButtonEntry saved;
  MenuAltTextFunction previous = nullptr;
  int16_t menus = 0;
};

TEST_F(SetupPreviewShown, ATypedSizeReachesTheFrontBuffer) {
  SetupVolumeHeader = live();
  CurrentPartition = 0;
  SetupMenuSC();
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddAspectRatioNumeric.FloatValue = 1.333f;
  AddProxySizeNumeric.FloatValue = 1.0f;
  AddFrameDepth = AddProxyDepth = 0;
  const struct {
    const char* typed;
    void (*type)();
    std::vector<size_t> shown;  // indices into names
    int32_t* pictures;
  } cases[] = {
      {"change width", [] { ChangeFrameWidthNumeric.Value = 32, SetupChangeKeypad(1); }, {0, 1, 2, 3, 4},
       &SetupFrames},
      {"change height", [] { ChangeFrameHeightNumeric.Value = 24, SetupChangeKeypad(2); }, {0, 1, 2, 3, 4},
       &SetupFrames},
      {"add width", [] { AddFrameWidthNumeric.Value = 32, SetupAddKeypad(1); }, {5}, &AddFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const int32_t before = *c.pictures;
    for (bool front : {true, false}) {
      frontbuffer(front);
      backbuffer(!front);
      cpack(Black);
      clear();
    }
    frontbuffer(FALSE);
    backbuffer(TRUE);
    Titles.clear();
    c.type();
    EXPECT_NE(*c.pictures, before) << "the typed size changes the count";
    for (size_t i : c.shown) {
      const MenuItemRecord& item = MenuItems[First + i];
      EXPECT_EQ(frontAt(item.ScreenX + 30, item.ScreenY + 10), Red) << names[i] << " is not on the screen";
    }
    bool countDrawn = false;
    for (const Drawn& d : Titles) countDrawn |= d.text == "Pictures " + std::to_string(*c.pictures);
    EXPECT_TRUE(countDrawn) << "the new count is drawn";
  }
}

// With a clip tool attached to the volume the header cannot be written: every action is
// refused before it asks or touches anything, and goes through once the tool has left.
TEST_F(Setup, WithASlaveAttachedEveryActionIsRefusedBeforeActing) {
  make(1, "Other", 40, H + 100 * kFrame);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string arena = SharedArena::ArenaDirectory();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    setenv("ZELKO_ARENA_DIR", arena.c_str(), 1);
    execl(VEXA_SLAVE, VEXA_SLAVE, device.c_str(), "hold", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  char ready[16] = {};
  ASSERT_GT(read(out[0], ready, sizeof ready - 1), 0);
  ASSERT_STREQ(ready, "attached\n");
  EXPECT_EQ(IsVolumeSoleMaster(), 0);

  std::vector<uint8_t> before(VK_HEADER_SIZE), after(VK_HEADER_SIZE);
  live().encode(before.data());
  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "B");
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "C");
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = AddProxyDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  for (int32_t action = 0; action < 4; ++action) {
    SetupVolumeHeader = live();
    CurrentPartition = 1;
    SetupPartitionAction = action;
    SetupMenuSC();
    ChangeFrameWidthNumeric.Value = 32;
    SetupChangePreview();
    EXPECT_EQ(errorOf(SetupPartitionApply), 118) << "action " << action;
  }
  EXPECT_EQ(Asked, 0);
  live().encode(after.data());
  EXPECT_EQ(before, after);

  close(in[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(out[0]);
  EXPECT_EQ(IsVolumeSoleMaster(), 1);
  apply(1, 1);
  EXPECT_STREQ(live().partitions[2].name, "B");
  checkTable();
}

// A clip tool that attaches while the operator is asked: the confirmation hook starts it at the
// ask given (an earlier ask is answered alone, and can press the pointer for the step that
// follows it), then the operator confirms.
struct LateSlave {
  static inline std::string device;
  static inline int attachAt = 0, pressAt = 0;
  static inline int in = -1, out = -1;
  static inline pid_t pid = -1;
  static inline int resets = 0;
  static int32_t confirm() {
    ++Asked;
    if (Asked == pressAt) ReProcess = 1;
    if (Asked != attachAt) return 1;
    return attach();
  }
  // The shell's desktop reset: the tool attaches at the reset given.
  static void reset(const char*) {
    if (++resets == attachAt) attach();
  }
  static int32_t attach() {
    int toSlave[2], fromSlave[2];
    if (pipe(toSlave) != 0 || pipe(fromSlave) != 0) return 0;
    const std::string arena = SharedArena::ArenaDirectory();
    pid = fork();
    if (pid == 0) {
      dup2(toSlave[0], 0);
      dup2(fromSlave[1], 1);
      close(toSlave[1]);
      close(fromSlave[0]);
      setenv("ZELKO_ARENA_DIR", arena.c_str(), 1);
      execl(VEXA_SLAVE, VEXA_SLAVE, device.c_str(), "hold", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toSlave[0]);
    close(fromSlave[1]);
    in = toSlave[1];
    out = fromSlave[0];
    char ready[16] = {};
    if (read(out, ready, sizeof ready - 1) <= 0 || std::strcmp(ready, "attached\n") != 0) return 0;
    return 1;
  }
  static void leave() {
    if (pid <= 0) return;
    close(in);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(out);
    pid = -1;
  }
};

// A clip tool that attaches while the operator is asked to confirm is seen once the answer
// comes: the action is refused with 118 as if it had been there before, and nothing is
// cleared, written or moved. A proxy regeneration of the open partition that the pointer stops
// for a destructive change keeps the new proxies it wrote before asking.
TEST_F(Setup, ASlaveAttachingWhileTheOperatorIsAskedIsRefusedBeforeActing) {
  make(1, "Other", 40, H + 100 * kFrame);
  ShellNeighbours.ReelsEmpty = [] { ++ReelsCleared; };
  LateSlave::device = device;
  SetupConfirm = LateSlave::confirm;
  struct Restore {
    ~Restore() {
      LateSlave::leave();
      ShellNeighbours.ReelsEmpty = nullptr;
      ReProcess = 0;
    }
  } restore;
  const struct {
    const char* what;
    int32_t action, partition;
    int32_t width;
    float proxyRatio;
    int pressAt, attachAt;
    float writtenRatio;  // the open partition's proxy ratio after the refusal
  } cases[] = {
      {"destructive change of the open partition", 0, 0, 32, 1.0f, 0, 1, 1.0f},
      {"destructive change of another partition", 0, 1, 32, 1.0f, 0, 1, 1.0f},
      {"proxies of another partition", 0, 1, 64, 0.5f, 0, 1, 1.0f},
      {"split of the open partition", 1, 0, 64, 1.0f, 0, 1, 1.0f},
      {"split of another partition", 1, 1, 64, 1.0f, 0, 1, 1.0f},
      {"delete of another partition", 2, 1, 64, 1.0f, 0, 1, 1.0f},
      {"regeneration of the open partition stopped for a destructive change", 0, 0, 64, 0.5f, 1, 2, 0.5f},
  };
  for (const auto& c : cases) {
    SetupVolumeHeader = live();
    CurrentPartition = c.partition;
    SetupPartitionAction = c.action;
    SetupMenuSC();
    std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "B");
    ChangeFrameWidthNumeric.Value = c.width;
    ChangeProxySizeNumeric.FloatValue = c.proxyRatio;
    if (c.action == 0) SetupChangePreview();
    std::vector<uint8_t> before(VK_HEADER_SIZE), after(VK_HEADER_SIZE);
    if (c.writtenRatio == 1.0f) live().encode(before.data());
    LateSlave::pressAt = c.pressAt;
    LateSlave::attachAt = c.attachAt;
    Asked = ReelsCleared = 0;
    QuitOnExit = 0;
    EXPECT_EQ(errorOf(SetupPartitionApply), 118) << c.what;
    EXPECT_EQ(Asked, c.attachAt) << c.what;
    EXPECT_EQ(ReelsCleared, 0) << c.what;
    EXPECT_FLOAT_EQ(live().partitions[0].proxyratio, c.writtenRatio) << c.what;
    if (c.writtenRatio == 1.0f) {
      live().encode(after.data());
      EXPECT_EQ(before, after) << c.what << ": the header is as it was";
    }
    if (c.proxyRatio == 1.0f) {
      EXPECT_EQ(QuitOnExit, 0) << c.what;
    }
    EXPECT_STREQ(live().partitions[1].name, "Other") << c.what;
    EXPECT_EQ(live().partitions[2].type, -1) << c.what;
    checkTable();
    LateSlave::leave();
    ASSERT_EQ(IsVolumeSoleMaster(), 1) << c.what;
  }
  // Alone again, a split goes through.
  LateSlave::attachAt = 0;
  apply(1, 1);
  EXPECT_STREQ(live().partitions[2].name, "B");
  checkTable();
}

// A clip tool that attaches while a split empties the clips of its halves (the shell's resets
// take time) finds the table already whole: both halves in place, the entries above moved up
// once, the header written, and both halves emptied.
TEST_F(Setup, ASlaveAttachingWhileASplitEmptiesItsHalvesFindsTheTableWhole) {
  make(1, "Other", 40, H + 100 * kFrame);
  make(2, "Third", 40, H + 140 * kFrame);
  CreatePartitionDir(1, 1);
  CreatePartitionDir(2, 1);
  LateSlave::device = device;
  ShellNeighbours.clipMgtResetDesktop = LateSlave::reset;
  struct Restore {
    ~Restore() {
      LateSlave::leave();
      LateSlave::attachAt = 0;
      ShellNeighbours.clipMgtResetDesktop = nullptr;
    }
  } restore;
  const struct {
    const char* what;
    int32_t partition;
    int attachAt;  // the desktop reset the tool attaches at
    const char* name;
    const char* names[5];  // the entries after the split
  } cases[] = {
      {"while the first half is emptied", 1, 1, "New", {"Main", "Other", "New", "Third", ""}},
      {"while the second half is emptied", 3, 2, "Newer", {"Main", "Other", "New", "Third", "Newer"}},
  };
  for (const auto& c : cases) {
    const VKPartitionTable old = live().partitions[c.partition];
    SetupVolumeHeader = live();
    CurrentPartition = c.partition;
    SetupPartitionAction = 1;
    SetupMenuSC();
    std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "%s", c.name);
    PartitionSplitNumeric.Value = 50;
    // A directory left under the new half's name is emptied too: its reset is the second.
    ASSERT_EQ(mkdir(clipDir(c.name).c_str(), 0755), 0);
    LateSlave::resets = 0;
    LateSlave::attachAt = c.attachAt;
    EXPECT_EQ(errorOf([] { SetupPartitionApply(); }), 0) << c.what;
    EXPECT_EQ(LateSlave::resets, 2) << c.what << ": both halves are emptied";
    EXPECT_EQ(IsVolumeSoleMaster(), 0) << c.what;
    const VKVolumeHeader h = live();
    for (int k = 0; k < 5; ++k) {
      if (*c.names[k]) {
        EXPECT_STREQ(h.partitions[k].name, c.names[k]) << c.what << ", entry " << k;
      } else {
        EXPECT_EQ(h.partitions[k].type, -1) << c.what << ", entry " << k;
      }
    }
    EXPECT_EQ(h.partitions[c.partition].firstlbn, old.firstlbn) << c.what;
    EXPECT_EQ(uint64_t(h.partitions[c.partition].nblks) + h.partitions[c.partition + 1].nblks, old.nblks) << c.what;
    checkTable();
    LateSlave::leave();
    ASSERT_EQ(IsVolumeSoleMaster(), 1) << c.what;
  }
}

// Runs a set-up action and gives its error; `reopened` tells whether it opened the partition
// again, which recomputes the geometry over a marked frame count.
int32_t errorAndReopen(void (*fn)(), bool& reopened) {
  const int32_t total = FramesTotal;
  FramesTotal = -1;
  const int32_t e = errorOf(fn);
  reopened = FramesTotal != -1;
  if (!reopened) FramesTotal = total;
  return e;
}

// A tape or background transfer moves frames in a process of its own: a volume rename or a
// partition action would reopen the partition (or empty the reels) under it. While one runs
// both are refused with their message before anything is asked or written, the partition is
// not reopened and the menu keeps its state; once none runs they go through.
TEST_F(Setup, RenameAndApplyAreRefusedWhileATransferMovesFrames) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  make(1, "Other", 40, H + 100 * kFrame);
  static int32_t running = 0;
  ShellNeighbours.FrameTransfersRunning = [] { return running; };
  std::snprintf(SetupPartitionSplitNameString, SetupNameSize, "B");
  std::snprintf(SetupPartitionAddNameString, SetupNameSize, "C");
  AddFrameWidthNumeric.Value = 64;
  AddFrameHeightNumeric.Value = 48;
  AddFrameDepth = AddProxyDepth = 0;
  AddProxySizeNumeric.FloatValue = 1.0f;
  std::vector<uint8_t> before(VK_HEADER_SIZE), after(VK_HEADER_SIZE);
  live().encode(before.data());
  const std::string kept = live().volumename;
  bool reopened = false;

  running = 1;
  SetupVolumeHeader = live();
  std::snprintf(SetupVolumeHeader.volumename, VK_NAME_SIZE, "Renamed");
  EXPECT_EQ(errorAndReopen([] { SetupVolumeNameEdit(SetupVolumeHeader.volumename); }, reopened), 121);
  EXPECT_STREQ(ERROR_Buffer, ErrorText(121));
  EXPECT_FALSE(reopened);
  EXPECT_EQ(SetupVolumeHeader.volumename, kept) << "the field shows the name the volume keeps";
  for (int32_t action = 0; action < 4; ++action) {
    SetupVolumeHeader = live();
    CurrentPartition = 0;
    SetupPartitionAction = action;
    SetupMenuSC();
    ChangeFrameWidthNumeric.Value = 32;
    SetupChangePreview();
    EXPECT_EQ(errorAndReopen(SetupPartitionApply, reopened), 121) << "action " << action;
    EXPECT_FALSE(reopened) << "action " << action;
    EXPECT_EQ(SetupPartitionAction, action);
  }
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(QuitOnExit, 0);
  live().encode(after.data());
  EXPECT_EQ(before, after);

  running = 0;
  std::snprintf(SetupVolumeHeader.volumename, VK_NAME_SIZE, "Renamed");
  EXPECT_EQ(errorAndReopen([] { SetupVolumeNameEdit(SetupVolumeHeader.volumename); }, reopened), 0);
  EXPECT_TRUE(reopened);
  EXPECT_STREQ(live().volumename, "Renamed");
  apply(1, 1);
  EXPECT_STREQ(live().partitions[2].name, "B");
  checkTable();
  ShellNeighbours.FrameTransfersRunning = nullptr;
}

// Switching proxies takes each reel's centre, found through the destination clip and frame,
// for the reel's later repositioning; the destination the operator picked stays.
TEST(ProxyAspect, TheReelCentresAreTakenAndTheDestinationKept) {
  static int16_t destinationClip;
  static int32_t destinationFrame;
  static int16_t changeClip[20];
  static int32_t changeFrame[20], changePosition[20];
  ShellNeighbourHooks& n = ShellNeighbours;
  const ShellNeighbourHooks saved = n;
  destinationClip = 4, destinationFrame = 17;
  n.DestinationClip = &destinationClip;
  n.DestinationFrame = &destinationFrame;
  n.ChangeReelClip = changeClip;
  n.ChangeReelFrame = changeFrame;
  n.ChangeReelPosition = changePosition;
  // Reels 3 and up are empty: their centre is no clip.
  n.ReelFindCenterClip = [](int16_t reel) {
    destinationClip = reel < 3 ? int16_t(reel + 1) : int16_t(-1);
    destinationFrame = reel * 10;
  };
  n.ClipGetFramePosition = [](int16_t reel) { return int32_t(100 + reel); };
  ProxyAspectEnableSC();
  for (int16_t reel = 0; reel < 20; ++reel) {
    SCOPED_TRACE(reel);
    EXPECT_EQ(changeClip[reel], reel < 3 ? reel + 1 : -1);
    EXPECT_EQ(changeFrame[reel], reel * 10);
    if (reel < 3) {
      EXPECT_EQ(changePosition[reel], 100 + reel);
    }
  }
  EXPECT_EQ(destinationClip, 4);
  EXPECT_EQ(destinationFrame, 17);
  n = saved;
}

}  // namespace
