// The frame-buffer pool over a file volume: sizing from injected memory figures, re-making
// the block when the frame page size changes, saving and restoring the whole pool, the frame
// cache, the play rings and the start-up proxy regeneration.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/zevezazave/fixtures.h"
#include "base/error.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/neighbours.h"
#include "frames/frames.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frame_screen.h"

namespace {

int32_t errorNumber(void (*fn)()) {
  try {
    fn();
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

// The system's memory record, this process's size record and the tuning files, all fixtures.
class MemoryFigures {
 public:
  explicit MemoryFigures(const std::string& dir)
      : meminfo(dir + "/meminfo"), statm(dir + "/statm"), tune(dir + "/stune"), kernel(dir + "/kernel") {
    MemoryInfoPath = meminfo.c_str();
    MemoryProcessPath = statm.c_str();
    MemoryTuningFiles[0] = tune.c_str();
    MemoryTuningFiles[1] = kernel.c_str();
    std::ofstream(statm) << "1000 500 0 0 0 0 0\n";  // 1000 pages
  }
  ~MemoryFigures() {
    MemoryInfoPath = "/proc/meminfo";
    MemoryProcessPath = "/proc/self/statm";
    MemoryTuningFiles[0] = "/var/sysgen/stune";
    MemoryTuningFiles[1] = "/var/sysgen/mtune/kernel";
  }
  void set(int freeMb, const char* tuning) {
    std::ofstream(meminfo) << "MemTotal:       " << 4096 * 1024 << " kB\nMemFree:        1024 kB\n"
                           << "MemAvailable:   " << freeMb * 1024 << " kB\nBuffers:        0 kB\n";
    std::ofstream(tune) << tuning;
  }
  std::string meminfo, statm, tune, kernel;
};

// Sizing runs in this order: the "Memory" keyword, once read, stays read.
TEST(FramesPoolSizing, BufferCountsFromTheMemoryFiguresAndKeywords) {
  ScratchDir dir;
  MemoryFigures figures(dir.path);
  const double process = 1000.0 * getpagesize();
  MemoryBufferSize = 1048576;
  MemoryKeywordRead = 0;  // as start-up finds it: another test may have read a "Memory" line
  struct Case {
    const char* name;
    int freeMb;
    const char* tuning;
    float reserved;
    const char* keyword;  // a "Memory" line read before sizing, or null
    int16_t total;
    float hog;
  } cases[] = {
      {"no keyword", 1000, "", 0, nullptr, 17, 0.35f},
      // K = 0.75 x 1000 MB - process; n = (1000 MB - K) / 1 MB - 1.
      {"reserved below the kept-back share", 1000, "", 64, nullptr,
       int16_t((1000.0 * 1048576 - (0.75 * 1000 * 1048576 - process)) / 1048576 - 1), 0.35f},
      // Hog 0.95 keeps back 0.15 x free, less than the 90 MB reserved: n = 10 - 1, raised to 17.
      {"reserved, a count under 18", 100, "rsshogfrac 100\n", 90, nullptr, 17, 0.95f},
      // Hog 0.5: K = 0.6 x 500 MB - process; n = (500 MB - K) / 1 MB - 1.
      {"reserved with a tuning file", 500, "rsshogfrac 30\n", 64, nullptr,
       int16_t((500.0 * 1048576 - (0.6 * 500 * 1048576 - process)) / 1048576 - 1), 0.5f},
      {"keyword 3 that fits", 1000, "", 0, "Memory 3", 20, 0.35f},
      {"keyword 3 that does not fit", 30, "", 0, "Memory 3", 17, 0.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    figures.set(c.freeMb, c.tuning);
    MemoryReserved = c.reserved;
    MemoryTotalBuffers = MemoryNamedBuffers;
    MemoryAuxBuffers = 0;
    testing::internal::CaptureStdout();
    if (c.keyword) {
      ASSERT_EQ(MemoryConfig(c.keyword), 1);
    }
    testing::internal::CaptureStderr();
    MemoryExtraInit(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(MemoryFreeMb, float(c.freeMb));
    EXPECT_FLOAT_EQ(MemoryPhysical, 4096.0f);
    EXPECT_FLOAT_EQ(MemoryHogFraction, c.hog);
    EXPECT_EQ(MemoryTotalBuffers, c.total);
    EXPECT_EQ(MemoryAuxBuffers, c.total - 17);
    EXPECT_EQ(MemoryBlockSize.load(), uint64_t(c.total + 1) * 1048576);
    EXPECT_NE(out.find("MEMORY: Using " + std::to_string(c.total - 17) + " Memory Buffers\n"), std::string::npos)
        << out;
    EXPECT_EQ(err.find("Not Using MEMORY token") != std::string::npos, c.keyword && c.total == 17) << err;
  }
  MemoryReserved = 0;
  MemoryTotalBuffers = MemoryNamedBuffers;
  MemoryAuxBuffers = 0;
  MemoryBufferSize = 0;
  MemoryKeywordRead = 0;
}

// A "Memory" count that would not fit the pool's short total is refused and changes nothing.
TEST(FramesPoolSizing, AnOutOfRangeMemoryCountIsRefused) {
  for (const char* line : {"Memory -1", "Memory 32751", "Memory 1e39", "Memory -1e39"}) {
    SCOPED_TRACE(line);
    MemoryTotalBuffers = MemoryNamedBuffers;
    MemoryAuxBuffers = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MemoryConfig(line), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Not Using MEMORY token"), std::string::npos) << err;
    EXPECT_EQ(MemoryTotalBuffers, MemoryNamedBuffers);
    EXPECT_EQ(MemoryAuxBuffers, 0);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(MemoryConfig("Memory 32750"), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(MemoryTotalBuffers, INT16_MAX);
  MemoryTotalBuffers = MemoryNamedBuffers;
  MemoryAuxBuffers = 0;
  MemoryKeywordRead = 0;

  // So is a reserve no process could have, or none at all.
  MemoryReserved = 8;
  for (const char* line : {"MemoryReserved -1", "MemoryReserved 1e30", "MemoryReserved 1e39"}) {
    SCOPED_TRACE(line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MemoryConfig(line), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Not Using MEMORYRESERVED token"), std::string::npos);
    EXPECT_EQ(MemoryReserved, 8.0f);
  }
  MemoryReserved = 0;
}

// A partition on a file volume with the geometry published, as start-up leaves it.
class FramesPool : public VolumeFixture {
 protected:
  void partition(int32_t frames, float proxyRatio = 1.0f, int32_t regenerate = 0, int16_t width = 64,
                 int16_t depth = 3) {
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    VKPartitionTable t;
    ASSERT_EQ(ComputePartitionL(&t, 0, "Main", clips.c_str(), 1u << 20, first, width, 48, depth, 1.0f, proxyRatio,
                                depth, 0),
              0);
    const uint32_t perFrame = t.frameblocksize + (t.proxy ? t.proxyblocksize : 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), uint32_t(frames) * perFrame, first, width, 48, depth,
                               1.0f, proxyRatio, depth, regenerate),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    FrameStoreScreen();
    FramesSetGeometry(1);
  }
  void TearDown() override {
    if (IP_Buffer || Palette_Buffer) MemoryUninit();
    VolumeFixture::TearDown();
  }
  // A frame's bytes as one transfer moves them, numbered by frame and position.
  std::vector<uint8_t> pattern(int32_t frame, size_t bytes) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(frame * 37 + i * 11 + i / 251);
    return v;
  }
};

TEST_F(FramesPool, ReInitKeepsTheBlockForAnEqualPageSizeAndRemakesItForAnother) {
  partition(100);
  ScratchDir figuresDir;
  MemoryFigures figures(figuresDir.path);
  figures.set(1000, "");
  MemoryInit();
  ASSERT_NE(IP_Buffer, nullptr);
  const uint64_t size = uint32_t(FramePageSize);
  EXPECT_EQ(MemoryBufferSize, size);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(IP_Buffer) % MemoryAlignment, 0u);
  EXPECT_EQ(FrameA, static_cast<uint8_t*>(IP_Buffer) + size);
  EXPECT_EQ(FrameQ, FrameA + 16 * size);
  EXPECT_EQ(FrameVertice, FrameL);
  EXPECT_EQ(FrameNormal, FrameO);
  void* const block = IP_Buffer;
  uint8_t* const a = FrameA;
  uint8_t** const buffers = FrameBuffers;
  FrameBuffersUsed[3] = 1;

  // Another partition of the same page size: nothing moves, the pool's state stays.
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 100 * 19, uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48,
                             3, 1.333f, 1.0f, 3, 0),
            0);
  ReadVolumeHeader(0);
  ASSERT_EQ(uint64_t(uint32_t(FramePageSize)), size);
  MemoryReInit();
  EXPECT_EQ(IP_Buffer, block);
  EXPECT_EQ(FrameA, a);
  EXPECT_EQ(FrameBuffers, buffers);
  EXPECT_EQ(FrameBuffersUsed[3], 1);

  // A larger frame: a new block carved at the new buffer size.
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 100 * 100, uint32_t(GetVolumeHeaderDiskBlockSize()), 128,
                             96, 4, 1.333f, 1.0f, 4, 0),
            0);
  ReadVolumeHeader(0);
  const uint64_t larger = uint32_t(FramePageSize);
  ASSERT_NE(larger, size);
  MemoryReInit();
  EXPECT_EQ(MemoryBufferSize, larger);
  EXPECT_EQ(MemoryBlockSize.load(), 18 * larger);
  EXPECT_EQ(FrameA, static_cast<uint8_t*>(IP_Buffer) + larger);
  EXPECT_EQ(FrameBuffers[16], FrameQ);
  EXPECT_EQ(FrameQ, FrameA + 16 * larger);
  EXPECT_EQ(FrameBuffersUsed[3], 0);
}

TEST_F(FramesPool, SavingAndRestoringThePoolIsExactAndAFullStoreTakesNothing) {
  struct Case {
    int32_t frames;
    int32_t error;
    int32_t failingWrite;  // the save's write (0 the first) that the store refuses; -1 none
  } cases[] = {{100, 0, -1}, {10 + 2 * 17 - 1, 113, -1}, {100, 116, 0}, {100, 116, 5}};
  ScratchDir figuresDir;
  MemoryFigures figures(figuresDir.path);
  figures.set(1000, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, write " << c.failingWrite << " fails");
    partition(c.frames);
    MemoryInit();
    // The block from IP_Buffer to the end of the last buffer, every byte distinct in order.
    const size_t bytes = size_t(MemoryBlockSize.load());
    uint8_t* const block = static_cast<uint8_t*>(IP_Buffer);
    const std::vector<uint8_t> before = pattern(3, bytes);
    std::copy(before.begin(), before.end(), block);
    // Frames are taken in turn after the last one taken: the save's write k goes to the frame
    // after the probe plus k, and a volume file held short of that frame refuses it and the rest.
    uint64_t failingByte = 0;
    if (c.failingWrite >= 0) {
      const int32_t probe = allocFreeFrame();
      decFrameRef(probe);
      VKPartitionTable t;
      ASSERT_EQ(GetPartitionParameters(0, &t), 0);
      ASSERT_LT(probe + 2 * 17, int32_t(t.frames));
      const uint64_t block = uint64_t(t.framefirstlbn) + uint64_t(probe + 1 + c.failingWrite) * t.frameblocksize;
      failingByte = block * FS_BLOCK_SIZE;
    }
    const int32_t free = getNbFreeFrames();
    int32_t error = 0;
    {
      std::optional<FileSizeLimit> held;
      if (c.failingWrite >= 0) held.emplace(rlim_t(failingByte));
      error = errorNumber(FramesSaveBuffers);
    }
    ERROR_FatalFlag = 0;
    EXPECT_EQ(error, c.error);
    if (c.error) {
      EXPECT_EQ(getNbFreeFrames(), free) << "no frame taken for a save that cannot finish";
    } else {
      EXPECT_EQ(getNbFreeFrames(), free - 2 * 17);
      std::fill(block, block + bytes, 0);
      FramesRestoreBuffers();
      EXPECT_EQ(getNbFreeFrames(), free);
      EXPECT_TRUE(std::equal(before.begin() + ptrdiff_t(MemoryBufferSize), before.end(),
                             block + MemoryBufferSize))
          << "every pool buffer as it was";
    }
    MemoryUninit();
    CloseVolume();
  }
}

TEST_F(FramesPool, TheCacheWritesItsFramesWhenFullAndHoldsThemReferencedMeanwhile) {
  partition(100);
  std::vector<uint8_t> pool(4 * size_t(FramePageSize));
  uint8_t* buffers[4];
  int32_t used[4] = {};
  for (int i = 0; i < 4; ++i) buffers[i] = pool.data() + size_t(FramePageSize) * size_t(i);
  uint8_t** const poolBuffers = FrameBuffers;
  int32_t* const poolUsed = FrameBuffersUsed;
  FrameBuffers = buffers;
  FrameBuffersUsed = used;
  MemoryTotalBuffers = 4;
  FrameCacheInit(buffers[1]);
  EXPECT_EQ(CacheSize, 3);
  // Frames the clips hold (one reference each), cached out of disk order.
  int32_t held[4];
  for (int32_t& f : held) f = allocFreeFrame();
  const int32_t order[] = {held[3], held[0], held[2], held[1]};
  std::vector<std::vector<uint8_t>> contents;
  for (int k = 0; k < 4; ++k) {
    uint8_t* b = static_cast<uint8_t*>(FrameCache(order[k]));
    // Buffers are handed out in order from the start buffer, and again after a flush.
    EXPECT_EQ(b, buffers[1 + k % 3]) << k;
    EXPECT_EQ(getFrameRef(order[k]), 2) << k;
    contents.push_back(pattern(order[k], size_t(FrameByteSize)));
    std::copy(contents.back().begin(), contents.back().end(), b);
    if (k == 2) {
      std::vector<uint8_t> disk(size_t(FramePageSize), 0);
      ReadFrame(order[0], disk.data());
      EXPECT_NE(disk[0], contents[0][0]) << "nothing written before the cache is full";
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(getFrameRef(order[k]), 1) << "released once written";
  FrameCacheFlush();
  EXPECT_EQ(getFrameRef(order[3]), 1);
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> disk(size_t(FramePageSize), 0);
    ReadFrame(order[k], disk.data());
    EXPECT_TRUE(std::equal(contents[size_t(k)].begin(), contents[size_t(k)].end(), disk.begin())) << order[k];
  }
  FrameBuffers = poolBuffers;
  FrameBuffersUsed = poolUsed;
  MemoryTotalBuffers = MemoryNamedBuffers;
}

// A frame number outside the partition (from a damaged clip file) is the frame store's
// failed transfer, fatal error 116 with its text, never an assertion; frame 0 holds data and
// reads like any frame.
TEST_F(FramesPool, AFrameOutsideThePartitionIsTheStoresTransferError) {
  partition(100);
  static std::vector<uint8_t> buffer;
  buffer.assign(FrameTransferSize(), 0);
  static int32_t bad = 0;
  for (int32_t frame : {-1, INT32_MIN, FramesTotal, FramesTotal + 1, INT32_MAX}) {
    bad = frame;
    EXPECT_EQ(errorNumber([] { ReadFrame(bad, buffer.data()); }), 116) << frame;
    EXPECT_EQ(IoGetError(), IoFailedRead) << frame;
    EXPECT_EQ(errorNumber([] { WriteFrame(bad, buffer.data()); }), 116) << frame;
    EXPECT_EQ(IoGetError(), IoFailedWrite) << frame;
    EXPECT_EQ(errorNumber([] { ReadProxy(bad, buffer.data()); }), 116) << frame;
  }
  EXPECT_EQ(errorNumber([] { ReadFrame(0, buffer.data()); }), 0);
  bad = allocFreeFrame();
  EXPECT_EQ(errorNumber([] { ReadFrame(bad, buffer.data()); }), 0);
}

// While no partition is open (closed for a reopen from the set-up menu) a transfer is the
// store's failed read or write, fatal error 116 with its text, never an assertion.
TEST_F(FramesPool, ATransferWithNoPartitionOpenIsTheStoresTransferError) {
  partition(100);
  static std::vector<uint8_t> buffer;
  buffer.assign(FrameTransferSize(), 0);
  static int32_t frame = 0;
  frame = allocFreeFrame();
  ASSERT_EQ(ClosePartition(), 0);
  struct Case {
    void (*transfer)();
    int code;
  } cases[] = {
      {[] { ReadFrame(frame, buffer.data()); }, IoFailedRead},
      {[] { WriteFrame(frame, buffer.data()); }, IoFailedWrite},
      {[] { WriteFrame(0, buffer.data()); }, IoFailedWrite},
      {[] { ReadProxy(frame, buffer.data()); }, IoFailedRead},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    IoClearError();
    EXPECT_EQ(errorNumber(c.transfer), 116) << c.code;
    EXPECT_EQ(IoGetError(), c.code);
  }
  testing::internal::GetCapturedStderr();
}

// The number of read calls this process has made, taken with one read call of its own.
long readCalls() {
  const int fd = open("/proc/self/io", O_RDONLY);
  if (fd < 0) return -1;
  char text[512] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  const char* at = n > 0 ? std::strstr(text, "syscr:") : nullptr;
  return at ? std::atol(at + 6) : -1;
}

// The read calls `read` makes, or -1 where this process's calls cannot be counted.
template <class Read>
long requestsOf(Read read) {
  const long calibrate = readCalls();
  const long idle = readCalls() - calibrate;
  const long before = readCalls();
  read();
  return before >= 0 ? readCalls() - before - idle : -1;
}

// A play ring of one entry per frame of `play`, each buffer `bufferSize` bytes.
struct TestRing {
  std::vector<uint8_t> buffer;
  std::vector<int32_t> reads, numbers;
  std::vector<PlayFrameEntry> entries;
  PlayFrameList ring{};
  TestRing(const std::vector<int32_t>& play, size_t bufferSize)
      : buffer(play.size() * bufferSize), reads(play.size()), numbers(play.size()), entries(play.size()) {
    ring.Count = int32_t(play.size());
    ring.Buffer = buffer.data();
    ring.BufferSize = int32_t(bufferSize);
    ring.ZevezaZaVead = reads.data();
    ring.FrameNo = numbers.data();
    ring.Frame = entries.data();
    for (size_t k = 0; k < play.size(); ++k) entries[k].Frame = play[k];
  }
};

TEST_F(FramesPool, ARingReachesTheDeviceAsRunsInDiskOrder) {
  partition(100);
  const size_t slot = size_t(FrameByteSizeIO);
  for (int32_t f : {5, 6, 7, 9}) {
    std::vector<uint8_t> v = pattern(f, slot);
    ASSERT_EQ(WriteDataFrame(v.data(), f), 0);
  }
  const std::vector<int32_t> play = {7, 5, 6, 6, 9};
  TestRing r(play, slot);
  std::vector<PlayFrameEntry>& entries = r.entries;
  PlayFrameList& ring = r.ring;
  const std::vector<uint8_t>& ringBuffer = r.buffer;
  const long calls = requestsOf([&] { ReadFrameList(&ring); });
  if (calls >= 0) {
    EXPECT_EQ(calls, 2) << "one request for 5-7, one for 9";
  }
  EXPECT_EQ(ring.Loaded.load(std::memory_order_acquire), 0) << "the ring's owner hands it over, not the read";
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(entries[size_t(k)].Frame, play[k]) << "back in play order";
    const std::vector<uint8_t> want = pattern(play[k], size_t(FrameByteSize));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), entries[size_t(k)].Buffer)) << k;
  }
  EXPECT_EQ(entries[2].Buffer, entries[3].Buffer) << "a repeated frame shares one buffer";
  EXPECT_EQ(entries[1].Buffer, ringBuffer.data()) << "the lowest frame first";
  EXPECT_EQ(entries[4].Buffer, ringBuffer.data() + 3 * slot);
}

// Without proxies the player's rings are of the proxy I/O size and are read whole frames. A
// width that is not a multiple of 4 pixels makes that size larger than the frame's, and then
// every entry must still hold its own frame; where the sizes agree a run stays one request.
TEST_F(FramesPool, WithoutProxiesEveryEntryOfAProxyRingHoldsItsOwnFrame) {
  struct Case {
    int16_t width;
    long requests;
  } cases[] = {{64, 1}, {62, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width);
    partition(100, 1.0f, 0, c.width, 4);
    ASSERT_EQ(Proxys, 0);
    const size_t slot = size_t(FrameByteSizeIO);
    for (int32_t f : {5, 6, 7}) {
      std::vector<uint8_t> v = pattern(f, slot);
      ASSERT_EQ(WriteDataFrame(v.data(), f), 0);
    }
    const std::vector<int32_t> play = {7, 5, 6, 6};
    TestRing r(play, size_t(ProxyByteSizeIO));
    std::vector<PlayFrameEntry>& entries = r.entries;
    const long calls = requestsOf([&] { ReadProxyList(&r.ring); });
    if (calls >= 0) {
      EXPECT_EQ(calls, c.requests) << "one request per run where the sizes agree, else one per frame";
    }
    for (int k = 0; k < 4; ++k) {
      const std::vector<uint8_t> want = pattern(play[k], size_t(FrameByteSize));
      EXPECT_TRUE(std::equal(want.begin(), want.end(), entries[size_t(k)].Buffer)) << "frame " << play[k];
    }
    EXPECT_EQ(entries[2].Buffer, entries[3].Buffer) << "a repeated frame shares one buffer";
    CloseVolume();
  }
}

TEST_F(FramesPool, StartUpRegenerationRewritesOnlyReferencedProxiesAndClearsTheFlag) {
  partition(40, 0.5f, 1);
  ASSERT_EQ(Proxys, 1);
  std::vector<uint8_t> frame(size_t(FramePageSize), 0), proxy(size_t(ProxyByteSizeIO) + 4096),
      work(size_t(ProxyByteSizeIO) + 4096);
  ProxyBuffer = work.data();
  for (int32_t f = 10; f < FramesTotal; ++f) {
    ASSERT_EQ(allocFreeFrame(), f);
    std::vector<uint8_t> v = pattern(f, size_t(FrameByteSize));
    std::copy(v.begin(), v.end(), frame.begin());
    WriteFrame(f, frame.data());
  }
  // Every proxy overwritten with a mark.
  const std::vector<uint8_t> mark(size_t(ProxyByteSizeIO), 0xEE);
  for (int32_t f = 0; f < FramesTotal; ++f)
    ASSERT_EQ(FramesBlockWrite(0, ProxyStepSize, const_cast<uint8_t*>(mark.data()),
                               ProxyStartBlock + f * ProxyBlockSizeIO, ProxyBlockSizeIO),
              0);
  // Frames 12 and 30 stay referenced, every other frame is free again.
  for (int32_t f = 10; f < FramesTotal; ++f)
    if (f != 12 && f != 30) decFrameRef(f);
  const auto regenBytes = [this] {
    std::ifstream in(device, std::ios::binary);
    std::vector<char> header(VK_PARTITION_OFFSET + VK_PARTITION_SIZE);
    in.read(header.data(), std::streamsize(header.size()));
    const char* at = header.data() + VK_PARTITION_OFFSET + 1196;
    return std::string(at, 4);
  };
  ASSERT_EQ(regenBytes(), std::string("\0\0\0\1", 4)) << "the entry asks for regeneration";
  FrameA = frame.data();
  testing::internal::CaptureStdout();
  FramesProxyRegen();
  testing::internal::GetCapturedStdout();
  FrameA = nullptr;
  for (int32_t f = 0; f < FramesTotal; ++f) {
    ASSERT_EQ(FramesBlockRead(0, ProxyStepSize, proxy.data(), ProxyStartBlock + f * ProxyBlockSizeIO,
                              ProxyBlockSizeIO),
              0);
    const bool regenerated = f == 12 || f == 30;
    EXPECT_EQ(proxy[0] != 0xEE || proxy[1] != 0xEE || proxy[2] != 0xEE, regenerated) << f;
  }
  // The flag is cleared in the header on the disk, not only in the live copy.
  EXPECT_EQ(regenBytes(), std::string(4, '\0'));
  VKPartitionTable t;
  ASSERT_EQ(GetPartitionParameters(0, &t), 0);
  EXPECT_EQ(t.proxyregen, 0);
  ProxyBuffer = nullptr;
}

// The clip files on disk (the saved desktop) hold frame 10.
int desktopHoldsFrame10(FrameRefMapSA* map, const char*) {
  const int32_t held[] = {10};
  map->incRef(held, 1);
  return 0;
}

int32_t confirmed() { return 1; }

// A larger proxy ratio of the open partition regenerates the referenced frames' proxies at
// once, in the main process, through the shared proxy buffer: the buffer made at start-up
// for the old proxies is made again for the new ones first.
TEST_F(FramesPool, ALargerProxyRatioOfTheOpenPartitionRegeneratesThroughABufferOfTheNewSize) {
  constexpr uint32_t W = 1024, H = 768;
  device = dir.path + "/volume";
  clips = dir.path + "/clips";
  ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(80) << 20, 1, 1), 0);
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
  VKPartitionTable t;
  ASSERT_EQ(ComputePartitionL(&t, 0, "Main", clips.c_str(), 1u << 20, first, W, H, 3, 1.333f, 0.25f, 3, 0), 0);
  ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 24 * (t.frameblocksize + t.proxyblocksize), first, W, H,
                             3, 1.333f, 0.25f, 3, 0),
            0);
  ASSERT_EQ(WriteVolumeHeaderL(), 0);
  SetPartitionRefCounter(desktopHoldsFrame10);
  ShellNeighbours.ReInitialise = [] {
    MemoryReInit();
    GraphicsValuesInit();
  };
  SetupConfirm = confirmed;
  struct Restore {
    ~Restore() {
      SetPartitionRefCounter(nullptr);
      ShellNeighbours.ReInitialise = nullptr;
      SetupConfirm = nullptr;
    }
  } restore;
  std::snprintf(ZevezAzaveName, sizeof ZevezAzaveName, "%s", device.c_str());
  std::snprintf(ClipBaseDirectory, sizeof ClipBaseDirectory, "%s", (dir.path + "/cb").c_str());
  FrameStoreScreen();
  ASSERT_EQ(OpenPartition(0), 0);
  ReadVolumeHeader(0);
  ScratchDir figuresDir;
  MemoryFigures figures(figuresDir.path);
  figures.set(1000, "");
  // Start-up: the proxy buffer sized for proxies of 256 x 192.
  GraphicsValuesInit();
  LibraryInit();
  MemoryInit();
  ASSERT_EQ(ProxyWidth, 256);
  ASSERT_NE(ProxyBuffer, nullptr);
  // The proxy slot is written whole from the buffer: what the proxy leaves of it starts zeroed.
  const auto* proxyBytes = static_cast<const uint8_t*>(ProxyBuffer);
  EXPECT_EQ(std::count(proxyBytes, proxyBytes + ProxyBufferSize, 0), std::ptrdiff_t(ProxyBufferSize));
  ASSERT_EQ(getFrameRef(10), 1);
  std::fill(FrameA, FrameA + FrameByteSize, uint8_t(0x5a));
  WriteFrame(10, FrameA);

  ASSERT_EQ(GetVolumeParameters(&SetupVolumeHeader), 0);
  CurrentPartition = 0;
  SetupPartitionAction = 0;
  QuitOnExit = 0;
  SetupMenuSC();
  ChangeProxySizeNumeric.FloatValue = 0.75f;
  SetupChangePreview();
  testing::internal::CaptureStdout();
  SetupPartitionApply();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(ProxyWidth, 768);
  ASSERT_GT(FramesTotal, 10);
  EXPECT_GE(ProxyBufferSize, ProxyByteSizeIO);

  // Frame 10's proxy in the new layout, made from its pixels.
  std::vector<uint8_t> back(ProxyTransferSize(), 0);
  ReadProxy(10, back.data());
  size_t wrong = 0;
  for (size_t i = 0; i < size_t(ProxyByteSize); ++i) wrong += back[i] != 0x5a;
  EXPECT_EQ(wrong, 0u);
  // The rest of the slot: the new buffer's zeros.
  EXPECT_EQ(std::count(back.begin() + ProxyByteSize, back.end(), 0), std::ptrdiff_t(back.size()) - ProxyByteSize);
}

}  // namespace

namespace {

// The rings are carved out of frame memory that may hold frames still in use: laying them out
// (and making their pages resident) changes no byte of it.
TEST(FramesRings, LayingOutTheRingsLeavesTheFrameMemoryAsItWas) {
  const int16_t savedTotal = MemoryTotalBuffers;
  const int32_t savedPage = FramePageSize, savedProxys = Proxys;
  const float savedPhysical = MemoryPhysical;
  uint8_t* const savedFrameA = FrameA;
  constexpr int32_t Slot = 1 << 20;
  MemoryTotalBuffers = 12, FramePageSize = Slot, Proxys = 0, MemoryPhysical = 4096.0f;
  const uint64_t bytes = uint64_t(MemoryTotalBuffers) * uint64_t(Slot);
  auto* memory = static_cast<uint8_t*>(MemoryMallocIO(bytes));
  for (uint64_t i = 0; i < bytes; ++i) memory[i] = uint8_t(i * 2654435761u >> 13);
  FrameA = memory;
  PlayFrameList** lists = FramesAllocateFrameLists(Slot);
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists[0]->Rings, 3);
  EXPECT_EQ(lists[0]->Count, 4);
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(lists[r]->Buffer, memory + uint64_t(r) * 4 * Slot) << r;
  uint64_t changed = 0;
  for (uint64_t i = 0; i < bytes; ++i) changed += memory[i] != uint8_t(i * 2654435761u >> 13);
  EXPECT_EQ(changed, 0u);
  FramesFreeFrameLists(&lists);
  EXPECT_EQ(lists, nullptr);
  MemoryFreeIO(memory, bytes);
  FrameA = savedFrameA;
  MemoryTotalBuffers = savedTotal, FramePageSize = savedPage, Proxys = savedProxys, MemoryPhysical = savedPhysical;
}

}  // namespace
