/*
 * Exercises the frames module through its process-wide globals: configuration lines, clip
 * directory paths, the disk ordering of play rings, the buffer pool and the geometry taken from a
 * partition. The first tests need no volume and work on local arrays or scratch files. The
 * geometry tests open a file volume, create partition 0 and then call FramesSetGeometry, which
 * derives sizes, tiling and screen aspect from that partition; frames can be written once the
 * partition is open as well. Because results land in globals that outlive a test, several tests
 * save and restore what they change.
 */
#include "frames/frames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/zevezazave/fixtures.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "shell/graphics.h"
#include "tests/support/frame_screen.h"
#include "zevezazave/frameRefMap.h"

namespace {

TEST(FramesConfig, KeywordLinesAndClipDirectoryPaths) {
  // The leading ~ of a configured path is replaced by BaseDirectory, so it must be set before the
  // line is parsed.
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "/home/z");
  ASSERT_EQ(FramesConfig("ZevezAzave ~/volume/zelko0, Job 1_a!, 2048, 7"), 1);
  EXPECT_STREQ(ZevezAzaveName, "/home/z/volume/zelko0");
  EXPECT_STREQ(ZevezAzavePartitionName, "Job 1_a!");
  EXPECT_FLOAT_EQ(ZevezAzaveSize, 2048.0f);
  EXPECT_EQ(FramesConfig("Memory 3"), 0) << "another module's keyword";
  // A size no volume file can have makes none.
  for (const char* size : {"1e30", "1e39"}) {
    // 1e30 still fits a float while 1e39 exceeds its range, so both a finite and an overflowing
    // size are tried. The line still counts as handled (1), but the size becomes 0 and the
    // complaint goes to stderr.
    testing::internal::CaptureStderr();
    ASSERT_EQ(FramesConfig((std::string("ZevezAzave ~/volume/zelko0, Job 1_a!, ") + size).c_str()), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is no volume size"), std::string::npos) << size;
    EXPECT_EQ(ZevezAzaveSize, 0.0f) << size;
  }

  // The path is the configured base, the last component of the volume path, then the partition
  // name with awkward characters replaced: a space becomes _, while ! and . become #. So "Job
  // 1_a!" under ~/clips on /dev/zelko0 gives /home/z/clips/zelko0/Job_1_a#.
  struct Case {
    const char* base;
    const char* volume;
    const char* partition;
    const char* path;
  } cases[] = {
      {"", "/dev/dsk/zelko0", "Main", "/zelko0/Main"},
      {"~/clips", "/dev/zelko0", "Job 1_a!", "/home/z/clips/zelko0/Job_1_a#"},
      {"/clips", "vol", "a.b", "/clips/vol/a#b"},
  };
  char out[1024];
  for (const Case& c : cases) {
    // An empty base is written as a quoted empty string, so that the line still carries a first
    // value before the comma.
    ASSERT_EQ(FramesConfig((std::string("Clip ") + (*c.base ? c.base : "\"\"") + ", ignored").c_str()), 1);
    ASSERT_TRUE(ClipDirectoryPath(c.volume, c.partition, out, sizeof out)) << c.partition;
    EXPECT_STREQ(out, c.path) << c.partition;
  }
  // A path that does not fit is refused, never cut.
  const std::string longName(1100, 'x');
  // The base is still /clips, left by the last case. A refused path also empties the output, so a
  // caller never finds the previous path there.
  EXPECT_FALSE(ClipDirectoryPath("/dev/v", longName.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(ClipDirectoryPath("/dev/v", "ab", out, 13));  // "/clips/v/ab" and its end
  // "/clips/v/abc" has 12 characters and needs 13 bytes with its terminator, so 12 bytes are one
  // too few.
  EXPECT_FALSE(ClipDirectoryPath("/dev/v", "abc", out, 12));
}

TEST(FramesRings, AReorderedRingReadsRunsInDiskOrderAndSharesRepeats) {
  // The ring owns nothing here: it points into the three vectors, which hold one element or one
  // 16-byte slot for each of its 5 entries.
  PlayFrameList ring{};
  std::vector<uint8_t> buffers(5 * 16);
  std::vector<int32_t> reads(5);
  std::vector<PlayFrameEntry> entries(5);
  ring.Count = 5;
  ring.Buffer = buffers.data();
  ring.BufferSize = 16;
  ring.ZevezaZaVead = reads.data();
  ring.Frame = entries.data();
  const int32_t play[] = {7, 5, 6, 6, 9};
  for (int k = 0; k < 5; ++k) entries[size_t(k)].Frame = play[k];
  ReadFrameReOrderList(&ring);
  // Disk order 5, 6, 6, 7, 9: one request of 3 frames from 5 and one of frame 9.
  const int32_t frames[] = {5, 6, 6, 7, 9}, counts[] = {3, 0, 0, 0, 1}, slots[] = {0, 1, 1, 2, 3};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(entries[size_t(k)].Frame, frames[k]) << k;
    EXPECT_EQ(reads[size_t(k)], counts[k]) << k;
    EXPECT_EQ(entries[size_t(k)].Buffer, buffers.data() + 16 * slots[k]) << k;
  }
  // Sorting for the disk loses the play order, but each entry keeps its place in Order, and this
  // call sorts by it to bring back 7, 5, 6, 6, 9.
  ReadFrameOrderList(&ring);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(entries[size_t(k)].Order, k);
    EXPECT_EQ(entries[size_t(k)].Frame, play[k]);
  }
  // Freeing a list that was never allocated must be harmless and leave the pointer null.
  PlayFrameList** none = nullptr;
  FramesFreeFrameLists(&none);
  EXPECT_EQ(none, nullptr);
}

TEST(FramesMemory, HogFractionFromTuningFiles) {
  ScratchDir dir;
  // The percentage is held between 0.5 and 0.95, so 30 gives 0.5 and 100 gives 0.95. The last
  // valid setting wins, within a file and from the first file to the second. A value that is not
  // finite counts as no setting, so the default of 0.35 or a later valid line applies.
  struct Case {
    const char* first;
    const char* second;
    float fraction;
  } cases[] = {
      {"rsshogfrac 30\n", "", 0.5f},
      {"RSSHOGFRAC\t100\n", "", 0.95f},
      {"rsshogfrac = 75\nrsshogfrac 60\n", "", 0.6f},
      {"rsshogfrac = 75\n", "rsshogfrac 80\n", 0.8f},
      {"other 20\n", "", 0.35f},
      {"rsshogfrac nan\n", "rsshogfrac 70\n", 0.7f},
      {"rsshogfrac inf\n", "", 0.35f},
  };
  const std::string a = dir.path + "/stune", b = dir.path + "/kernel";
  const char* files[] = {a.c_str(), b.c_str()};
  for (const Case& c : cases) {
    // Each stream is a temporary that truncates its file and closes it at the end of the
    // statement, so the text is on disk before it is read and nothing remains from the previous
    // case.
    std::ofstream(a) << c.first;
    std::ofstream(b) << c.second;
    EXPECT_FLOAT_EQ(MemoryReadHogFraction(files, 2, 0.35f), c.fraction) << c.first;
  }
  const char* missing[] = {"/nonexistent/stune", "/nonexistent/kernel"};
  EXPECT_FLOAT_EQ(MemoryReadHogFraction(missing, 2, 0.35f), 0.35f);
}

TEST(FramesMemory, FrameBufferAllocateStaysInsideThePool) {
  std::vector<uint8_t> pool(4 * 64);
  uint8_t* buffers[4];
  int32_t used[4] = {};
  for (int i = 0; i < 4; ++i) buffers[i] = pool.data() + 64 * i;
  // The pool's own arrays, when an earlier test left one, come back afterwards.
  uint8_t** const poolBuffers = FrameBuffers;
  int32_t* const poolUsed = FrameBuffersUsed;
  // The globals now point at arrays on this test's stack, so they must be put back before it
  // returns. The checks are EXPECT rather than ASSERT, so a failure still reaches the restoring
  // lines.
  FrameBuffers = buffers;
  FrameBuffersUsed = used;
  const int16_t total = MemoryTotalBuffers;
  MemoryTotalBuffers = 4;
  EXPECT_EQ(FrameBufferAllocate(1), buffers[0]);
  EXPECT_EQ(FrameBufferAllocate(1), buffers[1]);
  FrameBufferDispose(buffers[0]);
  EXPECT_EQ(FrameBufferAllocate(1), buffers[0]);
  // With buffers 0 and 1 taken, a run of 3 from buffer 2 would need index 4, but the last is 3.
  // The failed request must mark nothing, or the run of 2 below would find buffer 2 taken.
  EXPECT_EQ(FrameBufferAllocate(3), nullptr) << "a run past the last buffer";
  EXPECT_EQ(used[2], 0);
  EXPECT_EQ(FrameBufferAllocate(2), buffers[2]);
  EXPECT_EQ(FrameBufferAllocate(1), nullptr);
  // A null pointer releases the whole pool instead of a single buffer.
  FrameBufferDispose(nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(used[i], 0);
  MemoryTotalBuffers = total;
  FrameBuffers = poolBuffers;
  FrameBuffersUsed = poolUsed;
}

// A 200 MB volume open, its partitions to come shown on the tests' screen.
class FramesGeometry : public VolumeFixture {
 protected:
  void openOnScreen() {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    // An ASSERT in a helper returns only from the helper, which is why callers wrap this method in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(200) << 20, 1, 1), 0);
    FrameStoreScreen();
  }
};

// Turns a fatal error into its number, with 0 meaning that fn returned normally. The parameter is
// a plain function pointer, so a lambda passed here cannot capture.
int32_t fatalNumber(void (*fn)()) {
  try {
    fn();
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

TEST_F(FramesGeometry, PartitionGeometryTilesAndRefusedWidths) {
  ASSERT_NO_FATAL_FAILURE(openOnScreen());
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
  // A frame of 720 x 486 x 3 is 1049760 bytes, or 2051 blocks of 512, so 2100 blocks a frame
  // leaves a little room.
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * 2100, first, 720, 486, 3, 1.333f, 1.0f, 3, 0), 0);
  FramesSetGeometry(1);
  // The buffer is sized at 4 bytes a pixel even though the frame has 3: 720 * 486 * 4 = 1399680.
  EXPECT_EQ(FrameBufferSize, 1399680);
  const int page = getpagesize();
  const int larger = FrameByteSizeIO > FrameBufferSize ? FrameByteSizeIO : FrameBufferSize;
  // The larger size is rounded up to whole memory pages: with 4096-byte pages, 1399680 becomes 342
  // pages, or 1400832 bytes.
  EXPECT_EQ(FramePageSize, (larger + page - 1) / page * page);
  EXPECT_EQ(FrameByteSize, 720 * 486 * 3);
  EXPECT_EQ(PIX_FS, 24);
  EXPECT_EQ(Tiles, 0);
  // The frame is centred: the screen's middle at 640 less half the width of 720.
  EXPECT_EQ(FrameBufferX, 640 - 360);
  EXPECT_STREQ(ClipDirectory, clips.c_str());

  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 12 * 16300, first, 1920, 1080, 4, 1.777f, 1.0f, 3, 0), 0);
  FramesSetGeometry(1);
  EXPECT_EQ(Tiles, 2);
  EXPECT_EQ(FrameBufferWidth, 960);
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * 2100, first, 720, 486, 3, 1.333f, 1.0f, 3, 0), 0);
  FramesSetGeometry(1);
  EXPECT_EQ(Tiles, 2) << "once halved, later partitions stay halved";
  // Tiles survives from one partition to the next, so it is cleared to keep the halving out of the
  // checks and tests that follow.
  Tiles = 0;

  // Width 722 is refused at 3 bytes a pixel with error 110 but accepted at 4 below, so the limit
  // depends on width and depth together.
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * 2100, first, 722, 486, 3, 1.333f, 1.0f, 3, 0), 0);
  EXPECT_EQ(fatalNumber([] { FramesSetGeometry(1); }), 110);
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * 2800, first, 722, 486, 4, 1.333f, 1.0f, 3, 0), 0);
  EXPECT_EQ(fatalNumber([] { FramesSetGeometry(1); }), 0);
  EXPECT_EQ(FrameWidth, 722);
}

// The partition's aspect is the screen's; one that is no ratio (a damaged header's NaN,
// infinity, 0 or below) is the default partition's 1.333.
TEST_F(FramesGeometry, AnAspectThatIsNoRatioIsTheDefaultPartitions) {
  const struct {
    float entry, screen;
  } cases[] = {
      {1.777f, 1.777f},
      {0.5f, 0.5f},
      {std::numeric_limits<float>::quiet_NaN(), 1.333f},
      {std::numeric_limits<float>::infinity(), 1.333f},
      {-std::numeric_limits<float>::infinity(), 1.333f},
      {0.0f, 1.333f},
      {-2.0f, 1.333f},
  };
  ASSERT_NO_FATAL_FAILURE(openOnScreen());
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
  // FramesSetGeometry overwrites this global in each case; the value from before is put back at
  // the end for later tests.
  const float screen = GraphicsScreenAspectRatio;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 20 * 2100, first, 720, 486, 3, c.entry, 1.0f, 3, 0), 0);
    FramesSetGeometry(1);
    EXPECT_EQ(GraphicsScreenAspectRatio, c.screen);
  }
  GraphicsScreenAspectRatio = screen;
}

// Without proxies the player's proxy rings are read whole frames, and a slot is shown as a
// picture of ProxyWidth x ProxyHeight pixels of ProxyDepth bytes: that picture is the frame,
// row for row, whatever the frame's width.
TEST_F(FramesGeometry, WithoutProxiesARingSlotShowsTheFrameRowForRow) {
  // Widths 10 and 22 are not multiples of 4, while 12 is. Were a 10-wide frame shown 12 wide, row
  // 1 of the picture would start at frame pixel (2, 1) and each further row would slip by 2 more.
  struct Case {
    int16_t width, height, depth;
  } cases[] = {{10, 6, 4}, {22, 5, 4}, {12, 6, 4}, {10, 6, 8}};
  FrameStoreScreen();
  int volume = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
    device = dir.path + "/volume" + std::to_string(volume++);
    clips = dir.path + "/clips";
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 1), 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * 40, uint32_t(GetVolumeHeaderDiskBlockSize()), c.width,
                               c.height, c.depth, 1.0f, 1.0f, c.depth, 0),
              0);
    ASSERT_EQ(OpenPartition(0), 0);
    FramesSetGeometry(1);
    ASSERT_EQ(Proxys, 0);
    // Each pixel holds its column and its row, counted from 1.
    std::vector<uint8_t> frame(size_t(FramePageSize), 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        frame[size_t(y * c.width + x) * size_t(c.depth)] = uint8_t(x + 1);
        frame[size_t(y * c.width + x) * size_t(c.depth) + 1] = uint8_t(y + 1);
      }
    const int32_t no = allocFreeFrame();
    WriteFrame(no, frame.data());

    // A ring of one slot of the player's size.
    std::vector<uint8_t> slot(size_t(ProxyByteSizeIO), 0);
    int32_t reads[1] = {0}, frameNo[1] = {no};
    PlayFrameEntry entry{};
    entry.Frame = no;
    PlayFrameList ring{};
    ring.Rings = 1, ring.Count = 1, ring.Buffer = slot.data(), ring.BufferSize = ProxyByteSizeIO;
    ring.ZevezaZaVead = reads, ring.Frame = &entry, ring.FrameNo = frameNo;
    ReadProxyList(&ring);
    // Stops the test before the loops below could index past the end of the slot.
    ASSERT_LE(size_t(ProxyWidth) * size_t(ProxyHeight) * size_t(ProxyDepth), slot.size());
    int wrong = 0;
    for (int y = 0; y < ProxyHeight; ++y)
      for (int x = 0; x < ProxyWidth; ++x) {
        const uint8_t* p = &slot[(size_t(y) * size_t(ProxyWidth) + size_t(x)) * size_t(ProxyDepth)];
        if (x < c.width && y < c.height && p[0] == x + 1 && p[1] == y + 1) continue;
        // Only the first misplaced pixel is reported in detail; the rest are just counted, so a
        // sheared picture does not flood the log.
        if (wrong++ == 0)
          ADD_FAILURE() << "shown at (" << x << ", " << y << "): frame pixel (" << int(p[0]) - 1 << ", "
                        << int(p[1]) - 1 << ")";
      }
    EXPECT_EQ(wrong, 0) << "pixels shown out of place, of " << ProxyWidth << " x " << ProxyHeight;
    CloseVolume();
  }
}

TEST_F(FramesGeometry, StartUpChecksThePartitionIndexBeforeReadingIt) {
  openVolume();
  CloseVolume();
  std::snprintf(ZevezAzaveName, sizeof ZevezAzaveName, "%s", device.c_str());
  ZevezAzaveSize = 4;
  VolumeInitFlag = PartitionInitFlag = 0;
  for (int32_t index : {20, -5}) {
    ZevezAzavePartition = index;
    EXPECT_EQ(fatalNumber(FramesInit), 101) << index;
    // A fatal error unwinds out of FramesInit midway, so the volume is closed here before the next
    // attempt.
    CloseVolume();
  }
  // Here -1 is no bad index but asks for the partition by name, so an unknown name gives 102 where
  // -5 and 20 give 101.
  ZevezAzavePartition = -1;
  std::snprintf(ZevezAzavePartitionName, sizeof ZevezAzavePartitionName, "Nowhere");
  EXPECT_EQ(fatalNumber(FramesInit), 102);
}

}  // namespace
