// The Processing menu's frame operations and generators: held frames processed once, the
// flip against ImageMagick, logic operations, colour frames, noise, bars, tone and palette.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/processing.h"
#include "model/libclip.h"
#include "shell/numeric.h"
#include "tests/desktop/render_fixture.h"
#include "tests/imgproc/kernel_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frames_named.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

class Operations : public RenderFixture {};

uint8_t byte(int32_t frame, size_t k) { return uint8_t((frame * 53 + k * 7) % 256); }

TEST_F(Operations, AHeldFrameIsProcessedOnceAndSharedByItsEntries) {
  ClipStruct* source = clipOf(0, 2, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = byte(i, k);
    return p;
  });
  ClipStruct* held = heldClip(0, source, {0, 0, 1, 1, 1, 0});
  for (void (*render)() : {ProcessingDoNegative, ProcessingDoMonochrome, ProcessingDoToYUV}) {
    front(0, held);
    destination(1);
    const int32_t free = getNbFreeFrames();
    render();
    ClipStruct* r = lastClip(1);
    ASSERT_EQ(r->Frames, 6);
    EXPECT_EQ(free - getNbFreeFrames(), 3) << "three runs of frames, three new frames";
    EXPECT_EQ(r->Frame[0].No, r->Frame[1].No);
    EXPECT_EQ(r->Frame[2].No, r->Frame[4].No);
    EXPECT_NE(r->Frame[4].No, r->Frame[5].No);
    EXPECT_EQ(getFrameRef(r->Frame[2].No), 3) << "one reference an entry";
  }
  // The negative of each byte, frame by frame.
  front(0, held);
  destination(2);
  ProcessingDoNegative();
  const Picture got = read(lastClip(2)->Frame[3].No);
  for (size_t k = 0; k < bytes(); ++k) ASSERT_EQ(got[k], uint8_t(255 - byte(1, k))) << k;
  expectReferencesMatchHolders();
}

// A 24-bit frame as a PPM file (top row first) and back.
void writePpm(const fs::path& path, const Picture& p, int w, int h) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      out.put(char(q[2])).put(char(q[1])).put(char(q[0]));
    }
}
Picture readPpm(const fs::path& path, int w, int h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int fw = 0, fh = 0, max = 0;
  in >> magic >> fw >> fh >> max;
  in.get();
  Picture p(size_t(w) * size_t(h) * 3);
  if (magic != "P6" || fw != w || fh != h || max != 255) return {};
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 3];
      q[2] = uint8_t(in.get()), q[1] = uint8_t(in.get()), q[0] = uint8_t(in.get());
    }
  return p;
}

TEST_F(Operations, FlipModesAgreeWithImageMagick) {
  const char* const convert = "/usr/bin/convert";
  if (!fs::exists(convert)) GTEST_SKIP() << "ImageMagick is not installed";
  ClipStruct* f = clipOf(0, 1, [](int32_t i) {
    Picture p(bytes());
    for (size_t k = 0; k < p.size(); ++k) p[k] = byte(i + 3, k);
    return p;
  });
  const fs::path dir = fs::path(ZELKO_TEST_TMP) / "flip";
  fs::create_directories(dir);
  writePpm(dir / "in.ppm", read(f->Frame[0].No), Width, Height);
  struct Case {
    int32_t mode;
    std::vector<std::string> options;
  } cases[] = {{0, {"-flop"}}, {1, {"-flip"}}, {2, {"-flip", "-flop"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> args = {convert, (dir / "in.ppm").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir / "out.ppm").string());
    ASSERT_EQ(RunProgram(args, (dir / "stderr.txt").string()), 0);
    FlipMode = c.mode;
    front(0, f);
    destination(1);
    ProcessingDoFlip();
    EXPECT_EQ(read(lastClip(1)->Frame[0].No), readPpm(dir / "out.ppm", Width, Height));
  }
  FlipMode = 0;
}

TEST_F(Operations, LogicOperationsTakeTheShorterClipAndSubtractFrontFromBack) {
  ClipStruct* a = clipOf(0, 10, [](int32_t i) { return flat(uint8_t(10 + i), 200, 100); });
  ClipStruct* b = clipOf(0, 4, [](int32_t i) { return flat(uint8_t(50 + i), 100, 150); });
  struct Case {
    int32_t mode;
    Picture want;  // of output 2: front (12, 200, 100), back (52, 100, 150)
  } cases[] = {{0, flat(64, 255, 250)},   {1, flat(40, 0, 50)},    {2, flat(2, 78, 58)},
               {3, flat(52, 200, 150)},   {4, flat(12, 100, 100)}};
  for (const Case& c : cases) {
    LogicOpsMode = c.mode;
    front(0, a);
    back(0, b);
    destination(1);
    ProcessingDoLogicOps();
    ClipStruct* r = lastClip(1);
    ASSERT_EQ(r->Frames, 4);
    EXPECT_EQ(read(r->Frame[2].No), c.want) << "mode " << c.mode;
  }
  LogicOpsMode = 0;
  expectReferencesMatchHolders();
}

TEST_F(Operations, ColourFramesAreVirtualSourcesAndBlackWritesNoFrame) {
  destination(0);
  ColorFrameDestinationClip = DestinationClip;
  const int32_t free = getNbFreeFrames();
  const uint32_t black = 0;
  ProcessingDoColorFrame(30, 0, &black, 0);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  ClipStruct* k = Clip[0][0];
  ASSERT_EQ(k->Frames, 30);
  for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(k->Frame[i].No, FrameBlackSecond);
  EXPECT_EQ(getNbFreeFrames(), free) << "black takes no frame";

  const uint32_t orange = 0x0080FF;  // packed 0x00BBGGRR
  destination(0);
  ColorFrameDestinationClip = DestinationClip;
  ProcessingDoColorFrame(5, 0, &orange, 0);
  ASSERT_EQ(Reel[0].ClipCount, 2);
  ClipStruct* o = Clip[0][1];
  ASSERT_EQ(o->Frames, 5);
  EXPECT_EQ(o->Frame[4].No, o->Frame[0].No);
  EXPECT_EQ(getFrameRef(o->Frame[0].No), 5) << "the virtual source's entries hold the frame, the maker none";
  EXPECT_EQ(read(o->Frame[0].No), flat(0x00, 0x80, 0xFF));
  expectReferencesMatchHolders();
}

// A generator refused by a full Destination reel leaves no clip and takes no frame; with room
// again it makes its clip.
TEST_F(Operations, GeneratorsOntoAFullReelLeaveNoClipAndTakeNoFrame) {
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t colour;
  };
  const Case cases[] = {
      {"a colour frame", 0, 0x0080FF}, {"black", 0, 0}, {"bars", 3, 0}, {"noise", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (Reel[1].ClipCount < ReelClipLimit) ReelDoAllocateClip(1, 0, -1);
    destination(1);
    ColorFrameDestinationClip = DestinationClip;
    const int32_t free = getNbFreeFrames();
    const int16_t hidden = Reel[ReelHidden].ClipCount;
    EXPECT_EQ(RaisedError([&] { ProcessingDoColorFrame(4, c.mode, &c.colour, 1); }), 322);
    EXPECT_EQ(Reel[1].ClipCount, ReelClipLimit);
    EXPECT_EQ(Reel[ReelHidden].ClipCount, hidden) << "no clip is left off the reels";
    EXPECT_EQ(getNbFreeFrames(), free);
    while (Reel[1].ClipCount) ClipDoDelete(1, int16_t(Reel[1].ClipCount - 1));
    destination(1);
    ColorFrameDestinationClip = DestinationClip;
    ProcessingDoColorFrame(4, c.mode, &c.colour, 1);
    ASSERT_EQ(Reel[1].ClipCount, 1);
    EXPECT_EQ(Clip[1][0]->Frames, 4);
    expectReferencesMatchHolders();
    ClipDelete(1, 0);
    EXPECT_EQ(getNbFreeFrames(), free);
  }
}

// A store write that fails, or a front entry naming no frame of the partition (a damaged clip
// file), ends the operation with the store's error 116 and leaves no frame taken that no entry
// names: a result clip keeps the frames it took, a generator that had not placed its clip gives
// its frame back.
TEST_F(Operations, AFailedReadOrWriteLeavesNoFrameThatNoEntryNames) {
  struct Case {
    const char* what;
    void (*run)();
    bool damagedFront;  // the front's first entry outside the partition; otherwise writes fail
  };
  static const uint32_t orange = 0x0080FF;
  const Case cases[] = {
      {"negative, a damaged entry", ProcessingDoNegative, true},
      {"to yuv, a write", ProcessingDoToYUV, false},
      {"logic ops, a write", ProcessingDoLogicOps, false},
      {"noise", [] { ProcessingDoColorFrame(3, 1, nullptr, 1); }, false},
      {"bars", [] { ProcessingDoColorFrame(3, 5, nullptr, 1); }, false},
      {"a colour frame", [] { ProcessingDoColorFrame(3, 0, &orange, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipStruct* f = clipOf(0, 2, [](int32_t i) { return grey(uint8_t(40 + i)); });
    const int32_t kept = f->Frame[0].No;
    if (c.damagedFront) f->Frame[0].No = FramesTotal;
    front(0, f);
    back(0, f);
    destination(1);
    ColorFrameDestinationClip = DestinationClip;
    int32_t error = 0;
    if (c.damagedFront) {
      error = RaisedError(c.run);
    } else {
      const FileSizeLimit limit(32);
      error = RaisedError(c.run);
    }
    ERROR_FatalFlag = 0;
    f->Frame[0].No = kept;
    EXPECT_EQ(error, 116);
    EXPECT_EQ(FramesNoEntryNames(), 0) << "a frame taken that no entry names";
    expectReferencesMatchHolders();
  }
}

TEST_F(Operations, NoiseFromTheSameCountIsTheSameAndUniform) {
  Picture first[2];
  for (int run = 0; run < 2; ++run) {
    destination(1);
    ProcessingDoColorFrame(3, 2, nullptr, 1);
    ClipStruct* r = lastClip(1);
    ASSERT_EQ(r->Frames, 3);
    first[run] = read(r->Frame[0].No);
    // Every later frame's rows are rows of pixels of the first, shifted.
    const Picture second = read(r->Frame[1].No);
    const std::string a(first[run].begin(), first[run].end()), row(second.begin(), second.begin() + Width * 3);
    EXPECT_NE(a.find(row), std::string::npos);
  }
  EXPECT_EQ(first[0], first[1]);
  for (uint8_t v : first[0]) EXPECT_LT(v, 255);
  // Grey noise: one value in all three channels.
  destination(1);
  ProcessingDoColorFrame(2, 1, nullptr, 1);
  const Picture g = read(lastClip(1)->Frame[0].No);
  for (size_t k = 0; k < g.size(); k += 3) ASSERT_TRUE(g[k] == g[k + 1] && g[k] == g[k + 2]) << k;
  expectReferencesMatchHolders();
}

TEST_F(Operations, NoiseIsTheSameOnEveryWorkerCount) {
  for (int32_t mode : {1, 2}) {
    Picture first;
    for (int workers : workerCounts()) {
      Workers pool(workers);
      destination(1);
      ProcessingDoColorFrame(2, mode, nullptr, 1);
      const Picture got = read(lastClip(1)->Frame[0].No);
      if (first.empty())
        first = got;
      else
        EXPECT_TRUE(got == first) << "mode " << mode << ", " << workers << " workers";
    }
  }
  expectReferencesMatchHolders();
}

// Rows drawn from generators whose states differ only slightly give related sequences, seen
// as streaks down the picture. Independent uniform values give each column a mean
// |difference| between rows of 85 +- 3 over 485 pairs, so a column below 70 is a streak.
// The full-size frame is also the same when four workers split it.
TEST_F(Operations, NoiseOnAFullVideoFrameHasNoColumnStreaks) {
  const int16_t w = FrameWidth, h = FrameHeight;
  const int32_t pixels = FramePixelSize;
  constexpr int W = 720, H = 486;
  FrameWidth = W;
  FrameHeight = H;
  FramePixelSize = W * H;
  auto fill = [](int workers, int32_t seed, int32_t colour) {
    Workers pool(workers);
    Picture frame(size_t(W) * H * 3);
    ProcessNoiseSeed(seed);
    MpForkVar(ProcessNoise_Fork, W * H, 2, frame.data(), colour);
    return frame;
  };
  for (int32_t colour : {0, 1})
    for (int32_t seed : {1, 3, 12345}) {
      SCOPED_TRACE(testing::Message() << (colour ? "colour" : "grey") << " seed " << seed);
      const Picture one = fill(1, seed, colour);
      int streaks = 0;
      double worst = 255;
      for (int c = 0; c < (colour ? 3 : 1); ++c)
        for (int x = 0; x < W; ++x) {
          double sum = 0;
          for (int y = 0; y + 1 < H; ++y)
            sum += std::abs(int(one[(size_t(y + 1) * W + x) * 3 + c]) - int(one[(size_t(y) * W + x) * 3 + c]));
          const double mean = sum / (H - 1);
          worst = std::min(worst, mean);
          if (mean < 70) ++streaks;
        }
      EXPECT_EQ(streaks, 0) << "lowest column mean " << worst;
      EXPECT_TRUE(fill(4, seed, colour) == one) << "four workers";
    }
  FrameWidth = w;
  FrameHeight = h;
  FramePixelSize = pixels;
}

// The bars of each mode: the eight bars above and the lower pattern's segments, left to right.
struct Rgb {
  uint8_t r, g, b;
};
struct BarsCase {
  int32_t mode;
  std::vector<Rgb> upper, lower;
};
std::vector<BarsCase> barsCases() {
  const std::vector<Rgb> upper75 = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                    {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
  const std::vector<Rgb> upper100 = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  auto greys = [](std::vector<int> v) {
    std::vector<Rgb> out;
    for (int g : v) out.push_back({uint8_t(g), uint8_t(g), uint8_t(g)});
    return out;
  };
  return {
      {3, upper75, {{0, 18, 55}, {255, 255, 255}, {17, 0, 67}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {4, upper100, {{0, 76, 127}, {255, 255, 255}, {75, 0, 139}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {5, upper75, greys({191, 169, 134, 112, 78, 57, 21, 0})},
      {6, upper100, greys({255, 225, 178, 149, 105, 76, 29, 0})},
  };
}

// Bars of the given mode into `frame`, a picture of FrameWidth x FrameHeight.
void makeBars(Picture& frame, int32_t mode) {
  if (mode <= 4) ProcessSmpteBars(frame.data(), mode);
  else ProcessPalBars(frame.data(), mode);
}

TEST_F(Operations, BarsOnAFullVideoFrameFollowTheTable) {
  const int16_t w = FrameWidth, h = FrameHeight;
  const int32_t pixels = FramePixelSize;
  FrameWidth = 720;
  FrameHeight = 486;
  FramePixelSize = 720 * 486;
  Picture frame(size_t(720) * 486 * 3);
  for (const BarsCase& c : barsCases()) {
    SCOPED_TRACE(c.mode);
    std::fill(frame.begin(), frame.end(), 77);
    makeBars(frame, c.mode);
    // The lower pattern on rows 0 to 120 in segments of 720 / count pixels (120 for SMPTE's
    // six), the bars above in segments of 90.
    for (int y = 0; y < 486; ++y)
      for (int x = 0; x < 720; ++x) {
        const bool lower = y <= 120;
        const std::vector<Rgb>& row = lower ? c.lower : c.upper;
        const Rgb& want = row[size_t(x / (720 / int(row.size())))];
        const uint8_t* p = &frame[(size_t(y) * 720 + size_t(x)) * 3];
        ASSERT_TRUE(p[0] == want.b && p[1] == want.g && p[2] == want.r) << x << "," << y;
      }
  }
  FrameWidth = w;
  FrameHeight = h;
  FramePixelSize = pixels;
}

// Rows narrower than their segments: each segment is W / s pixels (none when W < s) and the
// last takes the rest, so a row narrower than the count is all last segment. Every pixel of
// the frame is painted and nothing past it.
TEST_F(Operations, BarsOnNarrowFramesGiveTheLastSegmentTheRest) {
  const int16_t w = FrameWidth, h = FrameHeight;
  const int32_t pixels = FramePixelSize;
  constexpr int16_t H = 8;  // rows 0-1 the lower pattern, 2-7 the bars
  for (int16_t width : {1, 5, 6, 7, 8, 9, 12}) {
    FrameWidth = width;
    FrameHeight = H;
    FramePixelSize = width * H;
    const size_t painted = size_t(width) * H * 3;
    Picture frame(painted + 3);
    for (const BarsCase& c : barsCases()) {
      SCOPED_TRACE(testing::Message() << "width " << width << " mode " << c.mode);
      std::fill(frame.begin(), frame.end(), 77);
      makeBars(frame, c.mode);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < width; ++x) {
          const std::vector<Rgb>& row = y < H / 4 ? c.lower : c.upper;
          const int s = int(row.size()), each = width / s;
          const Rgb& want = row[size_t(each == 0 ? s - 1 : std::min(x / each, s - 1))];
          const uint8_t* p = &frame[(size_t(y) * size_t(width) + size_t(x)) * 3];
          ASSERT_TRUE(p[0] == want.b && p[1] == want.g && p[2] == want.r) << x << "," << y;
        }
      for (size_t k = painted; k < frame.size(); ++k) ASSERT_EQ(frame[k], 77) << k;
    }
  }
  FrameWidth = w;
  FrameHeight = h;
  FramePixelSize = pixels;
}

TEST_F(Operations, BarsClipGetsATone) {
  destination(0);
  ColorFrameDestinationClip = DestinationClip;
  ToneType = 0;
  ProcessingDoColorFrame(4, 5, nullptr, 0);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  ClipStruct* bars = Clip[0][0];
  EXPECT_EQ(bars->Frames, 4);
  EXPECT_STREQ(getSoftAudioLabel(bars->SoftClip), "") << "type 0 attaches nothing";
  bars->FramesPerSecond = 25;
  ProcessingTone(bars, 3, 4);
  EXPECT_STREQ(getSoftAudioLabel(bars->SoftClip), "1kHz Tone");
  ProcessingTone(bars, 1, 4);
  EXPECT_STREQ(getSoftAudioLabel(bars->SoftClip), "60Hz Tone");
  bars->FramesPerSecond = 0;
  ProcessingTone(bars, 2, 4);  // no rate, no length: nothing attached, no division by zero
  EXPECT_STREQ(getSoftAudioLabel(bars->SoftClip), "60Hz Tone");
  expectReferencesMatchHolders();
}

TEST_F(Operations, AutoMatteLimitsAndPaletteBoxes) {
  struct Case {
    float min, max, wantMin;
  } cases[] = {{200, 100, 99}, {50, 0, 0}, {10, 20, 10}, {0.5f, 0.25f, 0}};
  for (const Case& c : cases) {
    AutoMatteMinNumeric.FloatValue = c.min;
    AutoMatteMaxNumeric.FloatValue = c.max;
    ProcessingAutoMatte_NC();
    EXPECT_EQ(AutoMatteMinNumeric.FloatValue, c.wantMin) << c.min << " " << c.max;
  }
  AutoMatteMinNumeric.FloatValue = 0;
  AutoMatteMaxNumeric.FloatValue = 255;

  MenuFunctionRecord* box3 = nullptr;
  for (MenuFunctionRecord* row = ProcessingMenuFunctions; row->Kind != MENU_END; ++row)
    if (std::string(row->Name) == "ColorFrameBox3") box3 = row;
  ASSERT_NE(box3, nullptr);
  PickFunction = box3;
  ColorPickerAddress = nullptr;
  ColorFrameColor = 0x123456;
  ReProcess = 1;  // still pressed after the wait: a long press stores the colour
  ColorFrameColorBox();
  EXPECT_EQ(ColorFramePalette[3], 0x123456u);
  ColorFramePalette[3] = 0x00FF00;
  ColorFrameColorBox();  // released: the box's colour becomes the current one
  EXPECT_EQ(ColorFrameColor, 0x00FF00u);
  EXPECT_EQ(ColorPickerColor, 0x00FF00u);
  ColorFrameColor = 0xFFFFFF;
  PickFunction = nullptr;
}

}  // namespace
