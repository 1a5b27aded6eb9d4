/*
 * Drives Slate objects against a frame store and a screen that the tests can read back, and
 * compares pixels, reference counts and strings. Pictures live in a map keyed by frame number; the
 * fixture points the ReadFrame and WriteFrame hooks at it and lends out FrameA, IP_Buffer and the
 * video area's bounds through pointers. A drawing test allocates frames, hands their numbers to a
 * Slate, calls genSlateFrame or displayProxy, then looks at the map, FrameA or the window. Frame
 * size, zoom and hooks are globals, so a test that changes them relies on the fixture or its own
 * last lines to put them back.
 */
#include "cliplib/slate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "archive_fixture.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "base/error.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"

namespace {

TEST(SlateText, TimecodeDurationAndDate) {
  struct Case {
    int h, m, s, f;
    long count;
    const char* text;
  };
  const Case cases[] = {{0, 0, 1, 0, 1, "00:00:01:00 - 1 frame"},
                        {0, 0, 1, 0, 2, "00:00:01:00 - 2 frames"},
                        {1, 2, 3, 24, 0, "01:02:03:24 - 0 frames"}};
  for (const Case& c : cases) {
    char text[80];
    Slate::getTimecodeDur(c.h, c.m, c.s, c.f, c.count, text);
    EXPECT_STREQ(text, c.text);
  }
  // The expected date is a UTC wall clock, so the zone is fixed before the conversion. Second
  // 1000000000 is 9 September 2001, written year first as 01/09/09.
  setenv("TZ", "UTC", 1);
  tzset();
  char date[Slate::DateSize];
  Slate::getDate(1000000000, date);
  EXPECT_STREQ(date, "01/09/09 01:46:40");
  Slate s(Slate::SLATE_VIDEO);
  EXPECT_STREQ(s.getCreationDate(), "");
  // Time 0 is a real date, the start of 1970, and not a mark for "unset": an untouched slate gives
  // the empty string instead.
  s.setCreationDate(0);
  EXPECT_STREQ(s.getCreationDate(), "70/01/01 00:00:00");
  s.setName("clip");
  s.setName(nullptr);
  EXPECT_EQ(s.getName(), nullptr);
  // Plain numbers that were not allocated: setFrameNbs records them without asking the store. The
  // slate frame stays -1 until one is made.
  const int32_t frames[] = {12, 13};
  s.setFrameNbs(frames, 2);
  EXPECT_EQ(s.getNbFrames(), 2);
  EXPECT_EQ(s.getFrameNbs()[1], 13);
  EXPECT_EQ(s.getSlateFrame(), -1);
}

// Frame-store pictures held in memory, 128 x 96 at 24 bits; the video area 128 x 96 at the
// window's origin, so the half-size copies are exact 2 x 2 reductions.
constexpr int W = 128, H = 96, Row = W * 3;
constexpr int ScreenW = 640, ScreenH = 480;
std::map<int32_t, std::vector<uint8_t>> pictures;
// frameA has room for a whole screen at 4 bytes a pixel, because the text test makes its frames
// 640 x 480.
std::vector<uint8_t> frameA(size_t(ScreenW) * ScreenH * 4), zoomBuffer(size_t(W) * H * 4);
// The far bounds are inclusive, hence W - 1 and H - 1.
int16_t areaX = 0, areaY = 0, areaXX = W - 1, areaYY = H - 1;

class SlatePictures : public ArchiveFixture {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    // The order matters: the screen size comes before the window, prefposition and noborder act on
    // the next winopen, and gconfig puts RGBmode and doublebuffer into effect. The window covers
    // the screen from (0, 0), so window and screen coordinates agree.
    irisgl::setScreenSize(ScreenW, ScreenH);
    prefposition(0, ScreenW - 1, 0, ScreenH - 1);
    noborder();
    window = winopen("slate");
    RGBmode();
    doublebuffer();
    gconfig();
  }
  // The screen goes with its window, so that the next suite's screen size takes.
  static void TearDownTestSuite() {
    if (window > 0) winclose(window);
    window = 0;
  }
  static inline int32_t window = 0;
  void SetUp() override {
    ArchiveFixture::SetUp();
    // Set after the base class's set-up, so these values hold whatever it left. GraphicsZoom is
    // not set here; each test that depends on it chooses its own.
    FrameWidth = W;
    FrameHeight = H;
    FrameDepth = 3;
    pictures.clear();
    // The hook wants the address of the pointer, not of the buffer, so the pointer has to be a
    // variable that outlives the test body: a static member.
    SlateNeighbours.FrameA = &frameAPtr;
    SlateNeighbours.ReadFrame = [](int32_t f, void* b) { memcpy(b, pictures[f].data(), pictures[f].size()); };
    // Copies Row * H = 36864 bytes whatever FrameWidth and FrameHeight say. A test with another
    // frame size must install its own hook or look at FrameA instead of the map.
    SlateNeighbours.WriteFrame = [](int32_t f, void* b) {
      auto* p = static_cast<uint8_t*>(b);
      pictures[f].assign(p, p + size_t(Row) * H);
    };
    ShellNeighbours.VideoBufferX = &areaX;
    ShellNeighbours.VideoBufferY = &areaY;
    ShellNeighbours.VideoBufferXX = &areaXX;
    ShellNeighbours.VideoBufferYY = &areaYY;
    IP_Buffer = zoomBuffer.data();
    // The text test widens the area to the whole screen, so the far bounds are put back before
    // each test.
    areaXX = W - 1;
    areaYY = H - 1;
    // A generated slate leaves the mask on the video area, where the program's next menu
    // drawing puts it back: each test starts on the whole screen.
    scrmask(0, ScreenW - 1, 0, ScreenH - 1);
  }
  void TearDown() override {
    // The geometry test leaves FrameA and IP_Buffer pointing at vectors local to its loop;
    // clearing the hooks and the pointer here drops those addresses.
    SlateNeighbours = SlateNeighbourHooks{};
    ShellNeighbours = ShellNeighbourHooks{};
    IP_Buffer = nullptr;
    ArchiveFixture::TearDown();
  }
  // A smooth picture (neighbours differ by at most 1 or 2), so a point-sampled half-size
  // copy stays close to the box reduction.
  static int32_t gradientFrame(int seed) {
    // The frame comes with one reference, which belongs to the caller.
    int32_t f = allocFreeFrame();
    std::vector<uint8_t> p(size_t(Row) * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* q = p.data() + size_t(y) * Row + size_t(x) * 3;
        // Values wrap at 256. Seed 20 stays clear of that (green peaks at 20 + 190 = 210), which
        // the half-size comparison needs: a wrap inside a 2 x 2 box would spoil its average.
        q[0] = uint8_t(seed + (x + y) / 2);  // B
        q[1] = uint8_t(seed + y * 2);        // G
        q[2] = uint8_t(seed + x);            // R
      }
    pictures[f] = p;
    return f;
  }
  static uint8_t* frameAPtr;
};
uint8_t* SlatePictures::frameAPtr = frameA.data();

TEST_F(SlatePictures, GeneratedSlateIsGreyWithTheFirstFrameHalvedInTheLowerLeftQuarter) {
  // Both zoom settings must give the same slate, within the same tolerance.
  for (int32_t zoom : {0, 1}) {
    GraphicsZoom = zoom;
    int32_t first = gradientFrame(20);
    Slate s(Slate::SLATE_VIDEO);
    s.setFrameNbs(&first, 1);
    ReelReDraw = 0;
    s.genSlateFrame(0);
    // Must stop the test: looking up -1 in the map would add an empty picture, and the loops below
    // would read past it.
    ASSERT_NE(s.getSlateFrame(), -1);
    EXPECT_EQ(getFrameRef(s.getSlateFrame()), 1);
    EXPECT_EQ(ReelReDraw, 1);
    const std::vector<uint8_t>& got = pictures[s.getSlateFrame()];
    const std::vector<uint8_t>& src = pictures[first];
    int worst = 0, notGrey = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c) {
          int v = got[size_t(y) * Row + size_t(x) * 3 + size_t(c)];
          // Row 0 is the bottom of the picture, so small x and small y mean the lower-left
          // quarter.
          if (x < W / 2 && y < H / 2) {
            int box = 0;
            for (int dy = 0; dy < 2; ++dy)
              for (int dx = 0; dx < 2; ++dx) box += src[size_t(2 * y + dy) * Row + size_t(2 * x + dx) * 3 + size_t(c)];
            // The box average is rounded. A green box holds n, n, n + 2, n + 2, which gives (4n +
            // 4 + 2) / 4 = n + 1, so any one of its four samples is off by 1, inside the limit of
            // 2.
            worst = std::max(worst, std::abs(v - (box + 2) / 4));
          } else if (v != 0x96) {
            ++notGrey;
          }
        }
    EXPECT_LE(worst, 2) << "zoom " << zoom;
    EXPECT_EQ(notGrey, 0) << "zoom " << zoom << ": only the lower-left quarter is drawn for one frame";
    const int32_t slateFrame = s.getSlateFrame();
    s.genSlateFrame(0);
    EXPECT_EQ(s.getSlateFrame(), slateFrame) << "a second call keeps the first slate frame";
    decFrameRef(first);
  }
}

TEST_F(SlatePictures, DestroyingASlateDropsItsOneReference) {
  int32_t a = gradientFrame(0), b = gradientFrame(90);
  int32_t slateFrame;
  {
    Slate s(Slate::SLATE_VIDEO);
    const int32_t frames[] = {a, b};
    s.setFrameNbs(frames, 2);
    s.genSlateFrame(0);
    slateFrame = s.getSlateFrame();
    ASSERT_NE(slateFrame, -1);
    const std::vector<uint8_t>& got = pictures[slateFrame];
    // Ten pixels into the quarter lies near pixel (20, 20) of the second frame, whose blue is 90 +
    // 40 / 2 = 110, distinct from the grey 0x96 = 150.
    EXPECT_NE(got[size_t(10) * Row + size_t(W / 2 + 10) * 3], 0x96) << "two frames fill the lower-right quarter";
    EXPECT_EQ(got[size_t(H - 1) * Row], 0x96);
    EXPECT_EQ(getFrameRef(slateFrame), 1);
  }
  EXPECT_EQ(getFrameRef(slateFrame), 0);
  // Still the single reference from its allocation: the slate neither takes nor drops one for the
  // frames it lists.
  EXPECT_EQ(getFrameRef(a), 1) << "the clip's frames are not the slate's";
  {
    Slate plain(Slate::SLATE_VIDEO);
    plain.setFrameNbs(&a, 1);
  }
  EXPECT_EQ(getFrameRef(a), 1) << "a slate without a slate frame changes no count";
}

// A full store gives the slate no frame, and the slate is archived without one: the store's own
// error, which the program's handler of a full store raises, would end the archive's write.
TEST_F(SlatePictures, AFullStoreLeavesTheSlateWithoutAFrame) {
  // The source frame is taken before the store is drained, as none could be had afterwards.
  int32_t a = gradientFrame(0);
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 0) taken.push_back(allocFreeFrame());
  // Installed once the store is empty, so that it could be set off only by the slate asking for a
  // frame.
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  Slate s(Slate::SLATE_VIDEO);
  s.setFrameNbs(&a, 1);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(s.genSlateFrame(0));
  testing::internal::GetCapturedStderr();
  instFrameRefMapNoFrameHandler(nullptr);
  EXPECT_EQ(s.getSlateFrame(), -1);
  for (int32_t f : taken) decFrameRef(f);
}

// A picture the store cannot write raises from the slate's write, and the slate holds the frame
// it took all the same: its end gives the frame back.
TEST_F(SlatePictures, ASlatePictureTheStoreCannotWriteGivesItsFrameBackAtTheSlatesEnd) {
  SlateNeighbours.WriteFrame = [](int32_t, void*) { ErrorFatal(116, "write refused"); };
  std::vector<uint32_t> pixels(size_t(W) * H, 0x808080);
  const int32_t free = getNbFreeFrames();
  {
    Slate s(Slate::SLATE_VIDEO);
    EXPECT_THROW(s.setSlateFrame(pixels.data()), ErrorUnwind);
    // The raised fatal error leaves its flag up; it is cleared so that what follows does not start
    // in the failed state.
    ERROR_FatalFlag = 0;
    // One frame fewer is right while the slate lives: it recorded the frame before the write
    // failed, so its destructor can return it.
    EXPECT_EQ(getNbFreeFrames(), free - 1);
  }
  EXPECT_EQ(getNbFreeFrames(), free) << "the frame taken for the picture stays taken";
}

// The slate frame is a frame of the partition whatever its size and depth against the video
// area (128 x 96 here): the area's lower-left quarter, holding the first frame, is the frame's
// lower-left quarter, the rest grey, and neither FrameA nor IP_Buffer is written past its
// FrameBufferSize bytes (the pool buffers that follow them).
TEST_F(SlatePictures, TheSlateFrameHasThePartitionsGeometry) {
  // The fixture does not restore the zoom, so this test does.
  const int32_t zoomBefore = GraphicsZoom;
  const struct {
    const char* what;
    int w, h, depth, zoom;
  } cases[] = {
      {"the area at 3 bytes", W, H, 3, 1},
      {"the area at 4 bytes", W, H, 4, 1},
      {"smaller, 3 bytes, software zoom", W / 4, H / 4, 3, 0},
      {"smaller, 4 bytes", W / 2, H / 2, 4, 1},
      {"larger, 3 bytes", W * 2, H * 2, 3, 1},
      {"larger, 4 bytes, software zoom", W * 2, H * 2, 4, 0},
  };
  // Wide enough to catch a write sized by the video area instead of the frame. The smallest buffer
  // is 32 x 24 x 4 = 3072 bytes and the area at 4 bytes a pixel is 49152, an overrun of 46080.
  constexpr size_t Guard = 65536;
  // The fill differs from the grey and from all three colours, so a stray pixel shows in the
  // guard; three distinct colours also reveal swapped channels.
  constexpr uint8_t Fill = 0xab, Blue = 0x20, Green = 0x40, Red = 0x60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameWidth = int16_t(c.w);
    FrameHeight = int16_t(c.h);
    FrameDepth = int16_t(c.depth);
    GraphicsZoom = c.zoom;
    const size_t pixels = size_t(c.w) * size_t(c.h), bufferSize = pixels * 4, frameBytes = pixels * size_t(c.depth);
    std::vector<uint8_t> a(bufferSize + Guard, Fill), ip(bufferSize + Guard, Fill);
    uint8_t* aPtr = a.data();
    SlateNeighbours.FrameA = &aPtr;
    IP_Buffer = ip.data();
    // Unlike the fixture's hook, this one stores a frame of the current size and depth.
    SlateNeighbours.WriteFrame = [](int32_t f, void* b) {
      auto* p = static_cast<uint8_t*>(b);
      pictures[f].assign(p, p + size_t(FrameWidth) * size_t(FrameHeight) * size_t(FrameDepth));
    };
    const int first = c.depth - 3;  // the byte of blue: 4-byte pixels lead with alpha
    const int32_t f = allocFreeFrame();
    pictures[f].assign(frameBytes, 0);
    // One flat colour survives any scaling unchanged, so the quarter can be compared exactly at
    // every size.
    for (size_t i = 0; i < pixels; ++i) {
      uint8_t* q = pictures[f].data() + i * size_t(c.depth) + size_t(first);
      q[0] = Blue, q[1] = Green, q[2] = Red;
    }
    {
      Slate s(Slate::SLATE_VIDEO);
      s.setFrameNbs(&f, 1);
      s.genSlateFrame(0);
      ASSERT_NE(s.getSlateFrame(), -1);
      const std::vector<uint8_t>& got = pictures[s.getSlateFrame()];
      ASSERT_EQ(got.size(), frameBytes);
      int wrong = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const bool quarter = x < c.w / 2 && y < c.h / 2;
          const uint8_t* q = got.data() + (size_t(y) * size_t(c.w) + size_t(x)) * size_t(c.depth) + size_t(first);
          wrong += quarter ? q[0] != Blue || q[1] != Green || q[2] != Red
                           : q[0] != 0x96 || q[1] != 0x96 || q[2] != 0x96;
        }
      EXPECT_EQ(wrong, 0) << "pixels of the stored frame that are not what the area showed there";
      EXPECT_EQ(std::count(a.begin() + std::ptrdiff_t(bufferSize), a.end(), Fill), std::ptrdiff_t(Guard))
          << "written past FrameA";
      EXPECT_EQ(std::count(ip.begin() + std::ptrdiff_t(bufferSize), ip.end(), Fill), std::ptrdiff_t(Guard))
          << "written past IP_Buffer";
    }
    decFrameRef(f);
  }
  FrameWidth = W;
  FrameHeight = H;
  FrameDepth = 3;
  GraphicsZoom = zoomBefore;
}

TEST_F(SlatePictures, TextsStandOnTheirLinesInWhite) {
  const RecordFontScope record;
  ASSERT_NE(record.font, nullptr) << "the record face of fonts-urw-base35";
  areaXX = ScreenW - 1;
  areaYY = ScreenH - 1;
  FrameWidth = ScreenW;  // frames of the area's size: FrameA holds the picture as drawn
  FrameHeight = ScreenH;
  Slate s(Slate::SLATE_VIDEO);
  s.setName("Name");
  s.setDescription("Description");
  s.setLocation("Location");
  s.genSlateFrame(1);
  ASSERT_NE(s.getSlateFrame(), -1);
  const size_t row = size_t(ScreenW) * 3;
  // Counts nearly white pixels in rows y0 up to but not including y1; the grey background at 0x96
  // is far below the limit. It reads FrameA because the fixture's hook stores just part of a frame
  // this large.
  auto whiteIn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < ScreenW; ++x) {
        const uint8_t* p = frameA.data() + size_t(y) * row + size_t(x) * 3;
        n += p[0] > 0xf0 && p[1] > 0xf0 && p[2] > 0xf0;
      }
    return n;
  };
  // Rows count from the bottom, so the name is the top line, with the description and the location
  // each 40 rows lower.
  EXPECT_GT(whiteIn(376, 420), 50) << "the name";
  EXPECT_GT(whiteIn(336, 376), 50) << "the description";
  EXPECT_GT(whiteIn(296, 336), 50) << "the location";
  EXPECT_EQ(whiteIn(0, 280), 0);
  EXPECT_EQ(whiteIn(430, ScreenH), 0);
  EXPECT_EQ(frameA[size_t(100) * row + 300], 0x96);
}

// The screen's colour at (x, y) as 0xRRGGBB.
uint32_t screenAt(int x, int y) {
  uint8_t p[4];
  lrectread(Screencoord(x), Screencoord(y), Screencoord(x), Screencoord(y), reinterpret_cast<uint32_t*>(p));
  // The bytes in memory run alpha, blue, green, red, so p[3] is red: 0x00, 0xff, 0xff in p[1] to
  // p[3] reads as 0xffff00, yellow.
  return uint32_t(p[3]) << 16 | uint32_t(p[2]) << 8 | p[1];
}

TEST_F(SlatePictures, ProxiesShowTheirFrameAndThePositionBar) {
  GraphicsZoom = 1;
  const int32_t frames[] = {gradientFrame(0), gradientFrame(60), gradientFrame(120)};
  Slate s(Slate::SLATE_VIDEO);
  s.setFrameNbs(frames, 3);
  // Drawing and reading both use the front buffer, so no swap is needed before a pixel is checked.
  frontbuffer(1);
  backbuffer(0);
  readsource(SRC_FRONT);
  cpack(0);
  clear();
  s.displayProxy(3, 10, 20, 64, 48);
  EXPECT_EQ(s.getProxyIndex(), 0) << "an index past the frames is ignored";
  EXPECT_EQ(screenAt(10, 17), 0u);

  s.displayProxy(1, 10, 20, 64, 48);
  EXPECT_EQ(s.getProxyIndex(), 1);
  const uint8_t* src = pictures[frames[1]].data();
  EXPECT_EQ(screenAt(10, 20), uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0]) << "the frame's first pixel";
  // The yellow part is width * index / (count - 1): 64 * 1 / 2 = 32 pixels, x 10 to 41, and grey
  // runs on to 73. Row 19 stays black between the bar and the picture at row 20.
  const struct {
    int x, y;
    uint32_t colour;
  } bar[] = {{10, 17, 0xffff00}, {41, 16, 0xffff00}, {42, 18, 0x5a5a5a},
               {73, 17, 0x5a5a5a}, {74, 17, 0},        {10, 19, 0}};
  for (const auto& b : bar) EXPECT_EQ(screenAt(b.x, b.y), b.colour) << b.x << "," << b.y;
  s.displayProxy(2, 10, 20, 64, 48);
  EXPECT_EQ(screenAt(73, 17), 0xffff00u) << "the last frame fills the bar";
  s.displayProxy(0, 10, 20, 64, 48);
  EXPECT_EQ(screenAt(10, 17), 0x5a5a5au);
  EXPECT_EQ(screenAt(73, 17), 0x5a5a5au);
  for (int32_t f : frames) decFrameRef(f);
}

// The last frame of a long slate fills its position bar as a short slate's does: the bar's
// split is worked out past 32 bits.
TEST_F(SlatePictures, TheLastFrameOfALongSlateFillsTheBar) {
  GraphicsZoom = 1;
  const int32_t frame = gradientFrame(0);
  // Both products pass 2147483647: 2100 * 1048575 = 2202007500 and 32767 * 69999 = 2293657233.
  const struct {
    int32_t count;
    int16_t width;
  } cases[] = {{int32_t(1) << 20, 2100}, {70000, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Every entry repeats one frame number, so a million entries need just one stored picture.
    std::vector<int32_t> numbers(size_t(c.count), frame);
    Slate s(Slate::SLATE_VIDEO);
    s.setFrameNbs(numbers.data(), c.count);
    frontbuffer(1);
    backbuffer(0);
    readsource(SRC_FRONT);
    cpack(0);
    clear();
    s.displayProxy(c.count - 1, 10, 20, c.width, 48);
    EXPECT_EQ(screenAt(10, 17), 0xffff00u);
    // The bar runs past the 640-pixel screen, so it is sampled at its start and at a column that
    // is still visible.
    EXPECT_EQ(screenAt(300, 17), 0xffff00u);
  }
  decFrameRef(frame);
}

}  // namespace
