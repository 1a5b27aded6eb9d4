// Reel frame cells: their size, the resample with its field choice and dither, the labels
// and second texts, and the one-cell cache over a file volume with proxies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/zevezazave/fixtures.h"
#include "model/clip_desktop.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/neighbours.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "tests/support/png.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/volumeHeader.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "base/error.h"
#include "tests/support/frame_screen.h"
#include "tests/support/replay_pointer.h"

namespace {

TEST(FramesCells, CellSizesFollowTheProxyScaleAndAspectWithinTheirBounds) {
  struct Case {
    int16_t proxyWidth, proxyHeight;
    int32_t aspectEnable;
    float pixelAspect, scale;
    int16_t w, h;
  } cases[] = {
      {720, 486, 0, 0.9f, 0.5f, 360, 243},
      {720, 486, 1, 0.9f, 0.5f, 324, 243},
      {720, 486, 1, 1.0f, 2.0f, 720, 288},  // clamped both ways
      {180, 122, 1, 1.2f, 1.0f, 216, 122},
      {720, 486, 0, 1.0f, 0.249f, 179, 121},  // truncated
  };
  for (const Case& c : cases) {
    ProxyWidth = c.proxyWidth;
    ProxyHeight = c.proxyHeight;
    ProxyAspectEnable = c.aspectEnable;
    GraphicsPixelAspectRatio = c.pixelAspect;
    int16_t w = 0, h = 0;
    FramesKelmariCellSize(c.scale, &w, &h);
    EXPECT_EQ(w, c.w) << c.scale << " " << c.aspectEnable;
    EXPECT_EQ(h, c.h) << c.scale << " " << c.aspectEnable;
  }
  GraphicsPixelAspectRatio = 1.0f;
}

TEST(FramesCells, FieldChoiceExchangesEvenAndOddWhenTheDominanceDiffersFromTheStandard) {
  int32_t standard = 0, dominance = 0;
  BaseNeighbours.VideoStandard = &standard;
  BaseNeighbours.VideoFieldDominance = &dominance;
  struct Case {
    int32_t proxyType, standard, dominance, field;
  } cases[] = {
      {0, 1, 0, 0}, {0, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}, {0, 0, 1, 0},
      {0, 0, 0, 1}, {1, 0, 0, 0}, {2, 0, 0, 2}, {3, 1, 1, 3},
  };
  for (const Case& c : cases) {
    ProxyType = c.proxyType;
    standard = c.standard;
    dominance = c.dominance;
    EXPECT_EQ(FramesKelmariFieldChoice(), c.field) << c.proxyType << " " << c.standard << " " << c.dominance;
  }
  BaseNeighbours.VideoStandard = nullptr;
  BaseNeighbours.VideoFieldDominance = nullptr;
  ProxyType = 2;
}

// A source picture whose pixel (x, y) holds bytes {a, y, x, 10 + y} (32-bit) or {y, x, 10 + y}.
std::vector<uint8_t> source(int w, int h, int bits) {
  std::vector<uint8_t> v(size_t(w) * size_t(h) * size_t(bits / 8));
  size_t at = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bits == 32) v[at++] = 0x80;
      v[at++] = uint8_t(y);
      v[at++] = uint8_t(x);
      v[at++] = uint8_t(10 + y);
    }
  return v;
}

TEST(FramesCells, ResampleTakesRowsByTheSourceTableAndColumnsInFixedPointSteps) {
  int32_t standard = 1, dominance = 0;  // NTSC, dominance 0: the field choice is ProxyType
  BaseNeighbours.VideoStandard = &standard;
  BaseNeighbours.VideoFieldDominance = &dominance;
  struct Case {
    const char* name;
    int fromProxy, bits, rgb, proxyType, sourceHeight;
    std::vector<int> rows;
  } cases[] = {
      {"frame, even lines", 0, 24, 0, 0, 8, {0, 2, 4, 6}},
      {"frame, odd lines", 0, 32, 1, 1, 8, {1, 3, 5, 7}},
      {"frame, both fields", 0, 24, 0, 2, 8, {0, 3, 4, 7}},
      {"frame, every line", 0, 24, 0, 3, 8, {0, 2, 4, 6}},
      {"frame, odd lines, 7 high", 0, 24, 0, 1, 7, {1, 1, 3, 5}},
      {"proxy 24", 1, 24, 1, 0, 6, {0, 1, 3, 4}},
      {"proxy 32 in RGB", 1, 32, 1, 1, 6, {0, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsRGB = c.rgb;
    ProxyType = c.proxyType;
    const std::vector<uint8_t> in = source(8, c.sourceHeight, c.bits);
    const int bpp = c.bits / 8;
    const size_t row = 12;  // 3 pixels: 9 bytes padded to 12, or 12
    std::vector<uint8_t> out(row * 4 + 8, 0xAB);
    FramesKelmariResample(in.data(), 8, c.sourceHeight, c.bits, c.fromProxy, out.data(), 3, 4);
    const int columns[] = {0, 2, 5};  // x * (8 * 256 / 3) / 256
    for (int r = 0; r < 4; ++r)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* p = out.data() + size_t(r) * row + size_t(x * bpp) + (c.bits == 32 ? 1 : 0);
        EXPECT_EQ(p[0], c.rows[size_t(r)]) << "row " << r;
        EXPECT_EQ(p[1], columns[x]) << "column " << x;
      }
    if (c.bits == 24) {
      EXPECT_EQ(out[9], 0xAB) << "the row's padding is not written";
    }
    EXPECT_EQ(out[row * 4], 0xAB) << "nothing past the last row";
  }
  // Odd lines of a picture of odd height: the last output row keeps inside the picture.
  ProxyType = 1;
  const std::vector<uint8_t> in = source(4, 7, 24);
  std::vector<uint8_t> out(12 * 7);
  FramesKelmariResample(in.data(), 4, 7, 24, 0, out.data(), 4, 7);
  EXPECT_EQ(out[12 * 6], 6);
  BaseNeighbours.VideoStandard = nullptr;
  BaseNeighbours.VideoFieldDominance = nullptr;
  GraphicsRGB = 1;
  ProxyType = 2;
}

TEST(FramesCells, ThirtyTwoBitProxiesOffRGBAreDitheredInGroupsOfFour) {
  GraphicsRGB = 0;
  // Six pixels a row (a trailing group of two), colour bytes 100, except 250 and 3 in the
  // last pixels to show the clamps.
  std::vector<uint8_t> in(6 * 2 * 4);
  for (size_t i = 0; i < in.size(); i += 4) {
    in[i] = 7;
    in[i + 1] = in[i + 2] = in[i + 3] = 100;
  }
  in[4 * 4 + 1] = 3;          // row 0, pixel 4 (-: odd rows only, so unchanged)
  in[(6 + 4) * 4 + 1] = 253;  // row 1, pixel 4: +6 clamps at 255
  in[(6 + 5) * 4 + 2] = 4;    // row 1, pixel 5: -6 clamps at 0
  std::vector<uint8_t> out(6 * 2 * 4);
  FramesKelmariResample(in.data(), 6, 2, 32, 1, out.data(), 6, 2);
  const int delta[2][6] = {{0, 0, 6, -6, 0, 0}, {6, -6, 0, 0, 6, -6}};
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 6; ++x) {
      const uint8_t* o = out.data() + size_t(r * 6 + x) * 4;
      const uint8_t* s = in.data() + size_t(r * 6 + x) * 4;
      EXPECT_EQ(o[0], 7) << "alpha stays";
      for (int c = 1; c < 4; ++c) {
        const int want = std::min(255, std::max(0, int(s[c]) + delta[r][x]));
        EXPECT_EQ(int(o[c]), want) << r << " " << x << " " << c;
      }
    }
  GraphicsRGB = 1;
}

TEST(FramesCells, LabelsAndSecondTexts) {
  std::vector<ClipFrame> frames(12);
  for (int i = 0; i < 12; ++i) frames[size_t(i)].No = 100 + i;
  ClipRecord clip{};
  std::snprintf(clip.Name, sizeof clip.Name, "Take");
  clip.Frames = 12;
  clip.Frame = frames.data();
  struct Label {
    int32_t mode;
    int compact, debug;
    const char* text;
  } labels[] = {
      {4, 0, 0, "00003"},        {4, 1, 0, "       3"}, {4, 0, 1, "00003 - 00102"},
      {0, 1, 0, "       3"},     {0, 0, 0, ""},         {12, 0, 0, ""},
      {7, 0, 0, "00003"},
  };
  char text[ClipTimeStampSize];
  for (const Label& l : labels) {
    Debug = l.debug;
    EXPECT_STREQ(GetClipTimeStamp(&clip, 2, l.mode, text, l.compact), l.text) << l.mode << " " << l.compact;
  }
  Debug = 0;

  struct Second {
    int32_t mode, state;
    const char* name;
    const char* text;
  } seconds[] = {
      {7, 0x200 | 0x100, "Take", "Take - 12 (CTW)"},
      {1, 0, "Take", "Take"},
      {2, 0, "Take", "12"},
      {3, 0, "", "12"},
      {0, 0x200, "Take", " (C)"},
      {3, 0x400 | 0x200, "Take", "Take - 12 ( ][ C)"},
      {1, 0x80, "Take", "Take (D3/5)"},
      {1, 0x100 | 0x80, "Take", "Take (TW D3/5)"},
      {0, 0, "Take", ""},
  };
  for (const Second& s : seconds) {
    std::snprintf(clip.Name, sizeof clip.Name, "%s", s.name);
    frames[4].State = s.state;
    frames[4].TransitionIndex = 2;
    frames[4].TransitionLength = 5;
    char out[200];
    FramesKelmariSecondText(&clip, 4, s.mode, out, sizeof out);
    EXPECT_STREQ(out, s.text) << s.mode << " " << s.state;
  }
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

class FramesCellCache : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    device = dir.path + "/volume";
    clips = dir.path + "/clips";
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * 40, first, 64, 48, 3, 1.0f, 0.5f, 3, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    FrameStoreScreen();
    FramesSetGeometry(1);
    ASSERT_EQ(Proxys, 1);
    pool.assign(size_t(FramePageSize), 0);
    cell.assign(720 * 288 * 4, 0);
    IP_Buffer = pool.data();
    ProxyBuffer = cell.data();
    ProxyAspectEnable = 0;
    frameBuffer.assign(size_t(FramePageSize), 0);
    for (int i = 0; i < 3; ++i) {
      entries[i].No = allocFreeFrame();
      std::fill(frameBuffer.begin(), frameBuffer.end(), uint8_t(40 * (i + 1)));
      WriteFrame(entries[i].No, frameBuffer.data());
    }
    clip.Frames = 3;
    clip.Frame = entries;
    CurrentKelmariProxy = -1;
  }
  void TearDown() override {
    IP_Buffer = nullptr;
    ProxyBuffer = nullptr;
    VolumeFixture::TearDown();
  }
  // Read calls made by drawing cell index.
  long draw(int32_t index, float scale = 1.0f) {
    const long calibrate = readCalls();
    const long idle = readCalls() - calibrate;
    const long before = readCalls();
    FramesKelmariDisplay(&clip, index, 0, 0, scale, 100, 100, 0, 0);
    return readCalls() - before - idle;
  }
  std::vector<uint8_t> pool, cell, frameBuffer;
  ClipFrame entries[3]{};
  ClipRecord clip{};
};

TEST_F(FramesCellCache, ACellDrawnTwiceReadsOnceAndAWriteBetweenForcesARead) {
  if (readCalls() < 0) GTEST_SKIP() << "no read counts";
  EXPECT_EQ(draw(1), 1);
  EXPECT_EQ(CurrentKelmariProxy, entries[1].No);
  EXPECT_EQ(cell[0], 80) << "the cell shows frame 1's proxy";
  EXPECT_EQ(draw(1), 0) << "the cell image is kept";
  // The image is laid out for its cell's size: the same frame in a cell of another size is
  // made again, and that image is then the one kept.
  EXPECT_EQ(draw(1, 0.5f), 1) << "the frame in a smaller cell";
  EXPECT_EQ(draw(1, 0.5f), 0) << "the smaller cell's image is kept";
  EXPECT_EQ(draw(1), 1) << "the frame in its first cell size again";
  WriteFrame(entries[2].No, frameBuffer.data());
  EXPECT_EQ(CurrentKelmariProxy, -1);
  EXPECT_EQ(draw(1), 1);
  EXPECT_EQ(draw(0), 1);
  EXPECT_EQ(cell[0], 40);

  // Out of range, empty and filled cells read nothing and keep the cached image.
  entries[2].No = FramesTotal;
  EXPECT_EQ(draw(2), 0);
  entries[2].No = 20;
  for (int32_t state : {0x800, 0x1000}) {
    entries[2].State = state;
    EXPECT_EQ(draw(2), 0) << state;
  }
  EXPECT_EQ(CurrentKelmariProxy, entries[0].No);
}

// Regenerate proxies works on the clip picked on a reel, and a pick returns with its press still
// held; with a mouse a held button is a stop, so it lets the press go first and makes the
// proxies of every frame. The replay script is read once a process, at the first poll: the
// case runs in a process of its own, handed its script in ZELKO_PROXY_EVENTS, which holds at
// its first "idle" until the pick reads its press.
class FramesReplayedProxies : public FramesCellCache {
 protected:
  static void SetUpTestSuite() { TakeReplayScriptFrom("ZELKO_PROXY_EVENTS"); }
};

TEST_F(FramesReplayedProxies, ThePickThatStartsThemDoesNotStopThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteReplayScript("ZELKO_PROXY_EVENTS", ReplayClick);
  EXPECT_EXIT(
      {
        static int32_t* frames = &clip.Frames;
        static ClipFrame* picked = entries;
        for (ClipFrame& e : entries) e.State = 0x800;  // proxies to be made again
        ShellNeighbours.FrontFrames = &frames;
        ShellNeighbours.FrontFramePtr = &picked;
        FrameA = frameBuffer.data();
        UseReplayMouse("ZELKO_PROXY_EVENTS");
        // The pick returns on its press, still held.
        ShellNeighbours.ClipSelect = [](int32_t, int32_t) -> int32_t {
          short v = 0;
          return qread(&v) == LEFTMOUSE && v == 1;
        };
        int32_t error = 0;
        try {
          RegenerateProxys();
        } catch (const ErrorUnwind& e) {
          error = e.number;
        }
        int made = 0;
        for (const ClipFrame& e : entries) made += (e.State & 0x800) ? 0 : 1;
        std::fprintf(stderr, "[error %d, %d of 3 made]\n", int(error), made);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[error 0, 3 of 3 made\\]");
}

// The remembered cell image belongs to one frame: rewriting that frame, or freeing it, makes
// the next draw read again, on a partition with proxies and on one without (where the cell is
// made from the frame itself).
class FramesCellRewrite : public VolumeFixture {};

TEST_F(FramesCellRewrite, ARewriteOrAFreeingOfTheCellsFrameForcesARead) {
  if (readCalls() < 0) GTEST_SKIP() << "no read counts";
  instFrameRefMapFrameFreedHandler(FramesFrameFreedHandler);
  std::vector<uint8_t> pool, cell(720 * 288 * 4, 0), frame;
  ProxyBuffer = cell.data();
  ProxyAspectEnable = 0;
  ClipFrame entry{};
  ClipRecord clip{};
  clip.Frames = 1, clip.Frame = &entry;
  auto draw = [&clip] {
    const long calibrate = readCalls();
    const long idle = readCalls() - calibrate;
    const long before = readCalls();
    FramesKelmariDisplay(&clip, 0, 0, 0, 1.0f, 100, 100, 0, 0);
    return readCalls() - before - idle;
  };
  for (const float ratio : {0.5f, 1.0f}) {
    const std::string name = ratio == 1.0f ? "without proxies" : "with proxies";
    const std::string volume = dir.path + "/volume" + std::to_string(int(ratio * 10));
    ASSERT_EQ(OpenVolume(volume.c_str(), uint64_t(16) << 20, 1, 1), 0) << name;
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", (dir.path + "/clips").c_str(), 60 * 40,
                               uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 3, 1.0f, ratio, 3, 0),
              0);
    ASSERT_EQ(OpenPartition(0), 0) << name;
    FrameStoreScreen();
    FramesSetGeometry(1);
    ASSERT_EQ(Proxys, ratio != 1.0f ? 1 : 0) << name;
    pool.assign(size_t(FramePageSize), 0);
    IP_Buffer = pool.data();
    frame.assign(size_t(FramePageSize), 40);
    entry.No = allocFreeFrame();
    WriteFrame(entry.No, frame.data());
    EXPECT_EQ(draw(), 1) << name;
    EXPECT_EQ(cell[0], 40) << name;
    EXPECT_EQ(draw(), 0) << name << ": the cell image is kept";

    std::fill(frame.begin(), frame.end(), uint8_t(200));
    WriteFrame(entry.No, frame.data());
    EXPECT_EQ(draw(), 1) << name << ": the rewritten frame is read again";
    EXPECT_EQ(cell[0], 200) << name << ": the cell shows the picture from before the write";

    // Freed, the slot goes to another frame: its cell is no longer the one remembered.
    EXPECT_EQ(decFrameRef(entry.No), 0) << name;
    EXPECT_EQ(draw(), 1) << name << ": the freed frame's cell image is kept";
    IP_Buffer = nullptr;
    CloseVolume();
  }
  ProxyBuffer = nullptr;
  instFrameRefMapFrameFreedHandler(nullptr);
}

// Without proxies a cell is made from the frame at the frame's own width: a 4-byte frame
// whose width is not a multiple of 4 has a proxy width rounded up in its entry, which is not
// its stride.
class FramesCellWithoutProxies : public VolumeFixture {
 protected:
  // A cell of 100 x 100 drawn from a frame of its own holding `picture`: the frame's number.
  int32_t drawCellOf(void* picture) {
    entry_ = ClipFrame{};
    entry_.No = allocFreeFrame();
    WriteFrame(entry_.No, picture);
    clip_ = ClipRecord{};
    clip_.Frames = 1, clip_.Frame = &entry_;
    CurrentKelmariProxy = -1;
    drawCell();
    return entry_.No;
  }
  void drawCell() { FramesKelmariDisplay(&clip_, 0, 0, 0, 1.0f, 100, 100, 0, 0); }
  // A volume of one partition of 60 x 40 blocks for w x h frames of `depth` bytes a pixel.
  void makeVolume(int w, int h, int depth, float proxyRatioY) {
    const std::string device = dir.path + "/volume", clips = dir.path + "/clips";
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 1), 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * 40, uint32_t(GetVolumeHeaderDiskBlockSize()), w, h,
                               depth, 1.0f, proxyRatioY, 4, 0),
              0);
  }
  // The frame geometry of the open partition 0, as the program's start sets it.
  static void startFrames() {
    ScreenMAX_X = 1280, ScreenMAX_Y = 1024, MenuFrameCenterX = 640, MenuFrameCenterY = 512, Tiles = 0;
    ZevezAzavePartition = 0;
    FramesMainPid = getpid();
    FramesSetGeometry(1);
  }
  ClipFrame entry_{};
  ClipRecord clip_{};
};

TEST_F(FramesCellWithoutProxies, ACellReadsTheFrameAtItsOwnWidth) {
  ASSERT_NO_FATAL_FAILURE(makeVolume(22, 10, 4, 1.0f));
  ASSERT_EQ(OpenPartition(0), 0);
  startFrames();
  ASSERT_EQ(Proxys, 0);
  ASSERT_EQ(ProxyWidth, 22) << "the proxy picture of a partition without proxies is the frame";
  std::vector<uint8_t> pool(size_t(FramePageSize), 0), cell(720 * 288 * 4, 0), frame(size_t(FramePageSize), 0);
  IP_Buffer = pool.data();
  ProxyBuffer = cell.data();
  ProxyAspectEnable = 0;
  // Each pixel holds its row and its column.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 22; ++x) {
      frame[size_t(y * 22 + x) * 4] = uint8_t(y);
      frame[size_t(y * 22 + x) * 4 + 1] = uint8_t(x);
    }
  ASSERT_EQ(CurrentKelmariProxy, drawCellOf(frame.data()));
  const int w = 22, xs = 22 * 256 / w;
  for (int r = 0; r < 10; ++r) {
    const uint8_t row = cell[size_t(r * w) * 4];
    EXPECT_LT(row, 10) << "output row " << r;
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(cell[size_t(r * w + x) * 4], row) << "output row " << r << " column " << x;
      EXPECT_EQ(cell[size_t(r * w + x) * 4 + 1], x * xs / 256) << "output row " << r << " column " << x;
    }
  }

  // A new field choice from the menu rows: the cell drawn again takes its rows from that field.
  int32_t standard = 1, dominance = 0;  // NTSC, dominance 0: the field choice is ProxyType
  BaseNeighbours.VideoStandard = &standard;
  BaseNeighbours.VideoFieldDominance = &dominance;
  struct Choice {
    int32_t proxyType;
    uint8_t firstRow;
  } choices[] = {{1, 1}, {0, 0}};
  for (const Choice& c : choices) {
    ProxyType = c.proxyType;
    ProxyTypeSC();
    drawCell();
    EXPECT_EQ(cell[0], c.firstRow) << "field choice " << c.proxyType;
  }
  ProxyType = 2;
  BaseNeighbours.VideoStandard = nullptr;
  BaseNeighbours.VideoFieldDominance = nullptr;
  IP_Buffer = nullptr;
  ProxyBuffer = nullptr;
}

// A proxy slot is read whole into a pool buffer. An entry from the disk may give the proxies
// slots larger than a frame's buffer (any size the partition holds): the pool's buffers grow to
// hold one. The cell is drawn from a buffer of exactly the pool's size with a guard after it.
TEST_F(FramesCellWithoutProxies, AProxySlotLargerThanAFrameBufferFitsAPoolBuffer) {
  const std::string device = dir.path + "/volume";
  ASSERT_NO_FATAL_FAILURE(makeVolume(64, 48, 3, 0.5f));
  ASSERT_EQ(WriteVolumeHeaderL(), 0);
  CloseVolume();
  {
    // Twelve frames whose proxy slots hold 100 blocks each, four times a frame's buffer.
    const int fd = open(device.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t entry[VK_PARTITION_SIZE];
    ASSERT_EQ(pread(fd, entry, sizeof entry, VK_PARTITION_OFFSET), ssize_t(sizeof entry));
    VKPartitionTable t = VKPartitionTable::decode(entry);
    t.frames = 12;
    t.proxyfirstlbn = t.framefirstlbn + 12 * t.frameblocksize;
    t.proxyblocksize = 100;
    t.encode(entry);
    ASSERT_EQ(pwrite(fd, entry, sizeof entry, VK_PARTITION_OFFSET), ssize_t(sizeof entry));
    close(fd);
  }
  ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 0), 0);
  ASSERT_EQ(OpenPartition(0), 0);
  startFrames();
  ASSERT_EQ(Proxys, 1);
  ASSERT_EQ(ProxyByteSizeIO, 100 * 512);
  EXPECT_GE(FramePageSize, ProxyByteSizeIO);
  constexpr size_t Guard = 64 << 10;
  std::vector<uint8_t> pool(size_t(FramePageSize) + Guard, 0x5A), cell(720 * 288 * 4, 0), frame(size_t(FramePageSize), 40);
  IP_Buffer = pool.data();
  ProxyBuffer = cell.data();
  ProxyAspectEnable = 0;
  EXPECT_EQ(CurrentKelmariProxy, drawCellOf(frame.data()));
  EXPECT_EQ(size_t(std::count(pool.end() - Guard, pool.end(), uint8_t(0x5A))), Guard) << "the read stayed in the buffer";
  IP_Buffer = nullptr;
  ProxyBuffer = nullptr;
}

// A reel of cells from frames of known pictures, as the screen shows it, against a golden
// picture (ZELKO_UPDATE_GOLDEN=1 takes the new picture; look at it first): three cells drawn
// from their proxies, the last one with the position bar of a picked clip, a frame out of
// range ("Illegal", red) and a filled cell.
class FramesCellPicture : public FramesCellCache {
 protected:
  void SetUp() override {
    FramesCellCache::SetUp();
    // Gradients of their own over each frame: red across, green up, blue by the frame.
    for (int i = 0; i < 3; ++i) {
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          uint8_t* p = frameBuffer.data() + (size_t(y) * 64 + size_t(x)) * 3;
          p[0] = uint8_t(x * 4);
          p[1] = uint8_t(y * 5);
          p[2] = uint8_t(60 + 90 * i);
        }
      WriteFrame(entries[i].No, frameBuffer.data());
    }
  }
};

TEST_F(FramesCellPicture, AReelOfCellsMatchesTheGoldenPicture) {
  namespace fs = std::filesystem;
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  irisgl::setScreenSize(360, 80);
  prefposition(0, 359, 0, 79);
  noborder();
  const int32_t gid = winopen("cells");
  RGBmode();
  singlebuffer();
  gconfig();
  frontbuffer(TRUE);
  ortho2(-0.5f, 359.5f, -0.5f, 79.5f);
  cpack(0xff202020);
  clear();

  int16_t w = 0, h = 0;
  FramesKelmariCellSize(2.0f, &w, &h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  ClipFrame reel[5]{};
  for (int i = 0; i < 3; ++i) reel[i] = entries[i];
  reel[3].No = FramesTotal;
  reel[4].No = entries[0].No;
  reel[4].State = 0x1000;
  clip.Frames = 5;
  clip.Frame = reel;
  for (int32_t i = 0; i < 5; ++i)
    FramesKelmariDisplay(&clip, i, 0, 0, 2.0f, int16_t(8 + i * 70), 16, i == 2 ? 1 : 0, 0);
  gflush();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/cells.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  winclose(gid);

  const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/frames/data/reel_cells.png";
  if (getenv("ZELKO_UPDATE_GOLDEN")) fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  const std::vector<uint32_t> got = ReadPngPacked(shot), want = ReadPngPacked(golden);
  ASSERT_EQ(got.size(), size_t(360 * 80));
  EXPECT_EQ(got, want) << shot << " differs from " << golden;
  // The pictures themselves (the frame's first byte of a pixel is its blue): the first
  // cell's lower-left holds little green and blue, its upper-right much of both, and the red
  // of frame 0; the third cell the red of frame 2; the fourth is red all over.
  auto at = [&](int x, int y) { return got[size_t(y) * 360 + size_t(x)]; };
  const uint32_t low = at(8 + 3, 16 + 3), high = at(8 + 60, 16 + 42), third = at(148 + 30, 16 + 20);
  EXPECT_LT((low >> 8) & 0xFF, 0x30u);
  EXPECT_LT((low >> 16) & 0xFF, 0x30u);
  EXPECT_GT((high >> 8) & 0xFF, 0xB0u);
  EXPECT_GT((high >> 16) & 0xFF, 0xC0u);
  EXPECT_NEAR(int(low & 0xFF), 60, 8);
  EXPECT_NEAR(int(third & 0xFF), 240, 8);
  EXPECT_EQ(at(218 + 30, 16 + 20), 0x0000FFu) << "the frame out of range";
}

}  // namespace
