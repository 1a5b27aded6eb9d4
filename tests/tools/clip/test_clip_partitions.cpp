// The clip calls over two partitions of one file volume: partition 0 of SD frames, 720 x 486
// x 3, holding the library "Lib" with "shot" (3 frames) and "dest", and partition 1 of
// 720 x 576 x 4 frames with proxies, holding the library "Wide" with "wide" (1 frame). clipcopy
// copies between them as a program; in this process two clips of the two partitions are open
// at once, and each partition's reference map as the calls leave it is what a later opening
// counts from the clip files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "clip_tools_fixture.h"
#include "cliplib/clipCalls.h"
#include "cliplib/clipSeg.h"
#include "frames/frames.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/volumeHeader.h"

namespace {

constexpr int32_t SdWidth = 720, SdHeight = 486, WideWidth = 720, WideHeight = 576;
constexpr size_t SdBytes = size_t(SdWidth) * SdHeight * 3, WideBytes = size_t(WideWidth) * WideHeight * 4;

uint32_t blocksOf(size_t frameBytes) { return uint32_t((frameBytes + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE); }

// A 4-byte picture of the wide partition, numbered by `seed`.
std::vector<uint8_t> widePicture(int seed) {
  std::vector<uint8_t> p(WideBytes);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(seed * 17 + i * 5 + i / 719);
  return p;
}

// A clip opened through the clip calls, closed at the end of its scope unless closed before.
struct HeldClip {
  ~HeldClip() {
    if (open) ClipClose(&d);
  }
  int openAs(const std::string& name, const char* mode) {
    const int r = ClipOpen(&d, name.c_str(), mode);
    open = r == 0;
    return r;
  }
  int close() {
    open = false;
    return ClipClose(&d);
  }
  int read(int32_t frame, std::vector<uint8_t>& into) {
    into.assign(size_t(d.bytes), 0);
    return ClipReadFrame(&d, frame, into.data());
  }
  int write(int32_t frame, const std::vector<uint8_t>& from) { return ClipWriteFrame(&d, frame, from.data()); }
  ClipDescriptor d{};
  bool open = false;
};

class ClipPartitionsTest : public ClipToolsTest {
 protected:
  static constexpr int32_t SlotsEach = 24;
  // Both partitions; the references of a partition's new map are counted from its clip
  // files, as the main program counts them.
  void openTestVolume() override {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    wide = dir.path + "/wide";
    mkdir(clips.c_str(), 0700);
    mkdir(wide.c_str(), 0700);
    SetPartitionRefCounter(initPartitionFrameRefMap);
    const uint32_t sdBlocks = SlotsEach * blocksOf(SdBytes);
    const uint32_t wideBlocks = SlotsEach * (blocksOf(WideBytes) + blocksOf(WideBytes / 16));
    volumeBytes = (uint64_t(sdBlocks) + wideBlocks) * FS_BLOCK_SIZE + (uint64_t(4) << 20);
    ASSERT_EQ(OpenVolume(device.c_str(), volumeBytes, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), sdBlocks, first, SdWidth, SdHeight, 3, 1.0f, 1.0f, 3, 0),
              0);
    ASSERT_EQ(CreatePartitionL(1, 0, "Wide", wide.c_str(), wideBlocks, first + sdBlocks, WideWidth, WideHeight, 4,
                               1.0f, 0.25f, 4, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    VKPartitionTable t;
    ASSERT_EQ(GetPartitionParameters(1, &t), 0);
    ASSERT_EQ(t.proxy, 1);
    ASSERT_GE(t.frames, 20);
    ASSERT_EQ(OpenPartition(0), 0);
  }
  void SetUp() override {
    ClipToolsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(FrameByteSize, int32_t(SdBytes));
    // "Wide" is made beside "Lib" and moved to the wide partition's directory: its clip's
    // frame number is counted there when the partition's map is made.
    clipMgtAddLibrary("Wide");
    wideFrame = newFrame(50);
    auto* clip = new DatedSource;
    ClipRecord* rec = clip->allocateClip(2, 1, -1, 1);
    rec->Frame[0].No = wideFrame;
    clip->rename("wide");
    clip->setDate(1000);
    clipMgtSaveClipToLibrary(clip);
    resetDevice(ClipMgtLibraryContext);
    ClipMgtCurrentLibrary = 0;
    wideLib = wide + "/Wide.library";
    ASSERT_EQ(std::rename((clips + "/Wide.library").c_str(), wideLib.c_str()), 0);
  }
  void TearDown() override {
    // A test that failed between letting go of the volume and taking it back.
    if (!getCurrentVolumeManager() || !onMain()) takeVolume(0);
    ClipToolsTest::TearDown();
    SetPartitionRefCounter(nullptr);
  }

  bool onMain() const {
    const PartitionManager* pm = getCurrentPartitionManager();
    if (!pm) return false;
    const VKPartitionTable t = pm->getPartitionTable();
    return std::string(t.path, strnlen(t.path, sizeof t.path)) == clips;
  }
  // This process lets go of the volume, as a clip tool has none of its own.
  void leaveVolume() {
    clearDesktop();
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    CloseVolume();
  }
  // The volume again, as master, with partition `p` open (and the frame-id map of partition 0).
  void takeVolume(int p) {
    if (!getCurrentVolumeManager()) {
      ASSERT_EQ(OpenVolume(device.c_str(), volumeBytes, 1, 0), 0);
    }
    ASSERT_EQ(OpenPartition(p), 0);
    if (p == 0) {
      ASSERT_EQ(initFrameIdMap(FramesTotal), 0);
    }
  }
  // Every frame's count in the open partition's map.
  static std::vector<int32_t> counts() {
    std::vector<int32_t> c;
    const int32_t n = getCurrentPartitionManager()->getPartitionTable().frames;
    for (int32_t f = 0; f < n; ++f) c.push_back(getFrameRef(f));
    return c;
  }
  static int32_t referenced(const std::vector<int32_t>& c) {
    int32_t n = 0;
    for (size_t f = FramesDataFrames; f < c.size(); ++f) n += c[f] != 0;
    return n;
  }
  // The frame numbers of the newest clip segment file of clip `name` of `library`.
  static std::vector<int32_t> segment(const std::string& library, const std::string& name) {
    std::vector<std::string> files;
    const std::string directory = library.substr(0, library.rfind('/'));
    const std::string prefix = library.substr(directory.size() + 1) + "@" + name + "@";
    for (const auto& e : std::filesystem::directory_iterator(directory))
      if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<int32_t> frames;
    VideoSegInfo* info = nullptr;
    if (files.empty() || readClipFile(files.back().c_str(), info) != 0) return frames;
    frames.assign(info->frames, info->frames + info->nbFrames);
    deleteVideoSegInfo(info);
    return frames;
  }
  // Frame `frame` of the open partition, its first `bytes` bytes.
  static std::vector<uint8_t> frameOf(int32_t frame, size_t bytes) {
    const VKPartitionTable t = getCurrentPartitionManager()->getPartitionTable();
    std::vector<uint8_t> b(size_t(t.frameblocksize) * FS_BLOCK_SIZE);
    EXPECT_EQ(ReadVideoFrame(b.data(), frame), 0) << "frame " << frame;
    b.resize(bytes);
    return b;
  }

  std::string wide, wideLib;
  uint64_t volumeBytes = 0;
  int32_t wideFrame = -1;
};

// clipcopy from the SD partition into the 4-byte 576-line one: each source frame at
// destination rows 45 .. 530 with alpha 0 and every other row black, frame n as frame n, in
// new frames of the wide partition; framestat reports the destination as that partition has it.
TEST_F(ClipPartitionsTest, ClipcopyCopiesIntoAnotherPartition) {
  ToolRun r = tool(CLIPCOPY, quoted(lib + "@shot") + " " + quoted(wideLib + "@wide"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = tool(FRAMESTAT, quoted(wideLib + "@wide"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Name        : " + wideLib + "@wide\nBytes       : 1658880\nWidth       : 720\nHeight      : 576\n"
                   "Depth       : 4\nFrames      : 1\n");

  const std::vector<int32_t> copied = segment(wideLib, "wide");
  ASSERT_EQ(copied.size(), 3u);
  ASSERT_EQ(OpenPartition(1), 0);
  const std::vector<int32_t> c = counts();
  EXPECT_EQ(c[size_t(wideFrame)], 1) << "the library's own frame";
  EXPECT_EQ(referenced(c), 4) << "the library's frame and the three written, nothing else";
  EXPECT_EQ(getNbFreeFrames(), int32_t(c.size()) - FramesDataFrames - 4);
  EXPECT_EQ(std::set<int32_t>(copied.begin(), copied.end()).size(), 3u);
  for (size_t n = 0; n < copied.size(); ++n) {
    EXPECT_NE(copied[n], wideFrame) << "frame " << n + 1 << " is a new frame";
    EXPECT_EQ(c[size_t(copied[n])], 1) << "frame " << n + 1;
    const std::vector<uint8_t> got = frameOf(copied[n], WideBytes), source = picture(int(n) + 1);
    size_t wrong = 0;
    for (int32_t y = 0; y < WideHeight; ++y)
      for (int32_t x = 0; x < WideWidth; ++x) {
        const uint8_t* p = got.data() + (size_t(y) * WideWidth + size_t(x)) * 4;
        const bool inside = y >= 45 && y <= 530;
        const uint8_t* s = inside ? source.data() + (size_t(y - 45) * SdWidth + size_t(x)) * 3 : nullptr;
        wrong += p[0] != 0 || p[1] != (s ? s[0] : 0) || p[2] != (s ? s[1] : 0) || p[3] != (s ? s[2] : 0);
      }
    EXPECT_EQ(wrong, 0u) << "pixels of frame " << n + 1 << " not the source's at rows 45 .. 530 with alpha 0";
  }
  takeVolume(0);
}

// Two clips of different partitions open at once in a process without a volume of its own:
// reads and writes alternate between them, a frame written twice gives back the first one
// written, and each partition's map as the calls leave it (the volume kept open by a third
// clip, less that clip's hold on its frame) equals what a later opening counts from the
// clip files, which hold the frames written. With the process's own volume and partition
// only that partition's clips open.
TEST_F(ClipPartitionsTest, ClipsOfTwoPartitionsOpenAtOnce) {
  {
    HeldClip own, other;
    EXPECT_EQ(other.openAs(wideLib + "@wide", "r"), -1) << "the process's partition is the main one";
    ASSERT_EQ(own.openAs(lib + "@shot", "r"), 0);
    EXPECT_EQ(own.close(), 0);
    EXPECT_TRUE(onMain());
  }
  const std::vector<int32_t> shotFrames = framesOf(shot);
  VideoSegInfo* destInfo = nullptr;
  ASSERT_EQ(getVideoSegInfo((lib + "@dest").c_str(), destInfo), CLIPLIBMGT_OK);
  const int32_t destFrame = destInfo->frames[0];
  deleteVideoSegInfo(destInfo);
  leaveVolume();
  ASSERT_EQ(getCurrentVolumeManager(), nullptr);

  std::vector<int32_t> wideCounts, mainCounts;
  {
    HeldClip a, b, keep;
    ASSERT_EQ(a.openAs(lib + "@shot", "w"), 0);
    ASSERT_EQ(b.openAs(wideLib + "@wide", "w"), 0);
    EXPECT_EQ(a.d.width, SdWidth);
    EXPECT_EQ(a.d.height, SdHeight);
    EXPECT_EQ(a.d.depth, 3);
    EXPECT_EQ(a.d.frames, 3);
    EXPECT_EQ(b.d.width, WideWidth);
    EXPECT_EQ(b.d.height, WideHeight);
    EXPECT_EQ(b.d.depth, 4);
    EXPECT_EQ(b.d.bytes, int32_t(WideBytes));
    EXPECT_EQ(b.d.frames, 1);
    std::vector<uint8_t> got;
    for (int n = 1; n <= 3; ++n) {
      ASSERT_EQ(a.read(n, got), 0);
      EXPECT_TRUE(got == picture(n)) << "shot frame " << n;
      ASSERT_EQ(b.write(n, widePicture(n)), 0);
      ASSERT_EQ(a.write(n == 2 ? 4 : n, picture(10 + n)), 0);  // frames 1 and 3 in place, 4 appended
      ASSERT_EQ(b.read(n, got), 0);
      EXPECT_TRUE(got == widePicture(n)) << "wide frame " << n;
    }
    ASSERT_EQ(b.write(2, widePicture(9)), 0);  // written twice
    ASSERT_EQ(a.write(3, picture(14)), 0);
    ASSERT_EQ(a.read(1, got), 0);
    EXPECT_TRUE(got == picture(11));
    ASSERT_EQ(b.read(2, got), 0);
    EXPECT_TRUE(got == widePicture(9));
    EXPECT_EQ(a.read(5, got), -1) << "past the end";
    EXPECT_EQ(b.write(5, got), -1) << "past the end + 1";

    ASSERT_EQ(b.close(), 0);
    ASSERT_NE(getCurrentVolumeManager(), nullptr) << "a keeps the volume open";
    ASSERT_FALSE(onMain());
    wideCounts = counts();
    ASSERT_EQ(a.read(2, got), 0);
    EXPECT_TRUE(got == picture(2)) << "a's partition again, its frame 2 not written";
    ASSERT_EQ(keep.openAs(lib + "@dest", "r"), 0);
    ASSERT_EQ(a.close(), 0);
    ASSERT_TRUE(onMain());
    mainCounts = counts();
    // The clip still open holds its frame until its close gives the reference back.
    EXPECT_EQ(mainCounts[size_t(destFrame)], 2) << "the library's and the open clip's";
    --mainCounts[size_t(destFrame)];
    ASSERT_EQ(keep.close(), 0);
    EXPECT_EQ(getCurrentVolumeManager(), nullptr) << "the last clip closes the volume";
  }

  // A later opening counts the clip files afresh.
  takeVolume(1);
  EXPECT_TRUE(counts() == wideCounts) << "the wide partition's map as the clip calls left it";
  const std::vector<int32_t> wideClip = segment(wideLib, "wide");
  ASSERT_EQ(wideClip.size(), 3u);
  EXPECT_EQ(referenced(wideCounts), 4) << "the library's frame and the three of the clip segment";
  EXPECT_EQ(wideCounts[size_t(wideFrame)], 1);
  for (int n = 0; n < 3; ++n) {
    EXPECT_NE(wideClip[size_t(n)], wideFrame);
    EXPECT_EQ(wideCounts[size_t(wideClip[size_t(n)])], 1);
    EXPECT_TRUE(frameOf(wideClip[size_t(n)], WideBytes) == widePicture(n == 1 ? 9 : n + 1)) << "wide frame " << n + 1;
  }
  takeVolume(0);
  EXPECT_TRUE(counts() == mainCounts) << "the main partition's map as the clip calls left it";
  const std::vector<int32_t> shotClip = segment(lib, "shot");
  ASSERT_EQ(shotClip.size(), 4u);
  EXPECT_EQ(shotClip[1], shotFrames[1]) << "frame 2 was not written";
  const int seeds[] = {11, 2, 14, 12};
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(frameOf(shotClip[size_t(n)], SdBytes) == picture(seeds[n])) << "shot frame " << n + 1;
    EXPECT_EQ(mainCounts[size_t(shotClip[size_t(n)])], n == 1 ? 2 : 1) << "shot frame " << n + 1;
  }
  for (int32_t f : shotFrames) EXPECT_GE(mainCounts[size_t(f)], 1) << "the library's frames stay";
  // Lib's shot (3 frames) and dest (1), and the clip segment's three new frames.
  EXPECT_EQ(referenced(mainCounts), 7);
}

// A clip of the process's own partition closed after the process closed that partition or
// opened another: the references the opening took, and those of the frames it wrote, go back
// on its partition's map, which is left as before the opening; a clip whose written frames no
// clip segment file could take reports the close as failed.
TEST_F(ClipPartitionsTest, AClipClosedAwayFromItsPartitionGivesItsFramesBack) {
  const struct {
    const char* name;
    const char* mode;
    bool writes;  // a frame appended while the partition is open
    int leaveTo;  // the partition the process opens before the close; -1: none
    int closed;   // ClipClose's result
  } cases[] = {
      {"read, the partition closed", "r", false, -1, 0},
      {"read, the other partition opened", "r", false, 1, 0},
      {"written, the partition closed", "w", true, -1, -1},
      {"written, the other partition opened", "w", true, 1, -1},
  };
  for (const auto& c : cases) {
    const std::vector<int32_t> before = counts();
    HeldClip clip;
    ASSERT_EQ(clip.openAs(lib + "@shot", c.mode), 0) << c.name;
    if (c.writes) {
      ASSERT_EQ(clip.write(4, picture(7)), 0) << c.name;
    }
    ASSERT_NE(counts(), before) << c.name << ": the opening holds the clip's frames";
    if (c.leaveTo < 0) {
      ASSERT_EQ(ClosePartition(), 0) << c.name;
    } else {
      ASSERT_EQ(OpenPartition(c.leaveTo), 0) << c.name;
    }
    EXPECT_EQ(clip.close(), c.closed) << c.name;
    takeVolume(0);
    EXPECT_EQ(counts(), before) << c.name << ": the clip's references stay taken";
  }
}
}  // namespace
