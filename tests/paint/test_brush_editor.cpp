// The brush editor: the Gaussian profile, the curve applied as a radial profile, a Gaussian
// brush or the pressure curve, the image tools, Update and New, the grab from the canvas, and
// the brush and curve files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "channels/chCanvas.h"
#include "channels/chEdit.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/show.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/library_files_fixture.h"
#include "tests/support/error_text.h"
#include "tests/support/offscreen.h"

namespace {

using paint_test::Keep;

// Holds (or releases) the key of one KeyboardStatus bit for the next status read.
void hold(Device key, bool down) {
  irisgl::detail::pushEvent(key, down ? 1 : 0);
  KeyboardCheckStatus();
}

uint8_t* at(int32_t i) { return reinterpret_cast<uint8_t*>(BrushEditPixels) + size_t(i) * 4; }
uint8_t* at(int32_t c, int32_t r) { return at(r * BrushEditWidth + c); }

// A w x h editor image of pseudo-random colours and alpha.
void randomImage(int32_t w, int32_t h, uint32_t seed) {
  ASSERT_EQ(BrushEditResizeImage(w, h), 1);
  uint32_t x = seed * 2654435761u + 1;
  for (int32_t i = 0; i < w * h * 4; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    reinterpret_cast<uint8_t*>(BrushEditPixels)[i] = uint8_t(x >> 11);
  }
}

// BrushPressureMap for the length of a test.
class KeepPressureMap {
 public:
  KeepPressureMap() : old_(BrushPressureMap, BrushPressureMap + BrushPressureEntries) {}
  ~KeepPressureMap() { std::copy(old_.begin(), old_.end(), BrushPressureMap); }

 private:
  std::vector<uint32_t> old_;
};

void setEditor(int32_t w, int32_t h) {
  BrushEditType.left = 10, BrushEditType.right = int16_t(10 + w - 1);
  BrushEditType.bottom = 5, BrushEditType.top = int16_t(5 + h - 1);
  ASSERT_EQ(BrushEditResizeImage(w, h), 1);
}

// The curve set up once for the whole program, as paint start-up does; every test starts with the
// straight line.
class BrushEditor : public ::testing::Test {
 protected:
  Keep<BrushEditRecord> krecord{BrushEditType};
  Keep<int32_t> kmenu{BrushMenu};
  static void SetUpTestSuite() {
    if (!BrushEditEditor) BrushEditSetup();
  }
  void SetUp() override {
    BrushEditCurveReset();
    BrushEditType.editType = 0;
    BrushMenu = 0;
  }
  void TearDown() override {
    hold(SEMICOLONKEY, false);
    hold(RKEY, false);
  }
};

// The Gaussian profile as written out: 255 beyond the half width, else the normal density at t in
// -3.5 .. 0 scaled by 2.5 x amplitude, with the single-precision steps of the computation.
int32_t gaussFormula(int32_t x, float width, int32_t amplitude) {
  if (double(x) > double(width) * 0.5) return 255;
  const double td = 7.0 * double(x) / double(width) - 3.5;
  const float t = float(td);
  const float e = expf(float(double(-t * t) * 0.5));
  const float root = sqrtf(float(6.283185));
  const float g = float(double(e) * (1.0 / double(root)));
  const float product = float(double(g) * 2.5 * double(amplitude));
  return int32_t(double(product) + 0.5);
}

TEST_F(BrushEditor, GaussFollowsTheProfileFormulaAndItsEnds) {
  for (int32_t w : {800, 200, 64, 10, 7, 2, 1})
    for (int32_t a : {255, 180, 1, 0}) {
      SCOPED_TRACE(std::to_string(w) + " " + std::to_string(a));
      for (int32_t x = 0; x <= w + 2; ++x) ASSERT_EQ(gauss(x, float(w), a), gaussFormula(x, float(w), a)) << x;
    }
  for (int32_t w : {800, 200, 64, 10}) {
    EXPECT_EQ(gauss(0, float(w), 255), 1) << w;
    EXPECT_EQ(gauss(w / 2, float(w), 255), 254) << w;
    EXPECT_EQ(gauss(w / 2 + 1, float(w), 255), 255) << w;
    EXPECT_EQ(gauss(5 * w, float(w), 255), 255) << w;
  }
}

// The straight-line curve as a radial profile of the 800 x 200 editor: full at the centre, falling
// off with the distance, nothing from half the width away on, symmetric both ways; the bottom
// half's rows, alpha too, are mirrored over the top half.
TEST_F(BrushEditor, DefaultCurveGivesASymmetricProfileFullAtTheCentre) {
  setEditor(800, 200);
  randomImage(800, 200, 3);
  std::vector<uint8_t> alpha(800 * 200);
  for (int32_t i = 0; i < 800 * 200; ++i) alpha[size_t(i)] = at(i)[0];
  BrushEditApplyCurve();
  const int32_t W = 800, H = 200, cx = W / 2, cy = H / 2;
  EXPECT_EQ(at(cx, cy)[3], 255);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      const uint8_t* p = at(c, r);
      ASSERT_EQ(p[1], p[3]) << c << "," << r;
      ASSERT_EQ(p[2], p[3]) << c << "," << r;
      ASSERT_EQ(p[0], alpha[size_t((r < H / 2 ? r : H - 1 - r) * W + c)]) << c << "," << r;
      ASSERT_EQ(p[3], at(W - 1 - c, r)[3]) << c << "," << r;
      ASSERT_EQ(p[3], at(c, H - 1 - r)[3]) << c << "," << r;
      const double d = std::hypot(c - cx, r - cy);
      if (d >= W / 2) {
        ASSERT_EQ(p[3], 0) << c << "," << r;
      }
    }
  // Along the centre row the profile falls from the centre to the edge, reaching 0 there.
  for (int32_t c = 1; c <= cx; ++c) ASSERT_LE(at(cx - c, cy)[3], at(cx - c + 1, cy)[3]) << c;
  EXPECT_EQ(at(0, cy)[3], 0);
  EXPECT_GT(at(cx - 200, cy)[3], 100);
  EXPECT_LT(at(cx - 200, cy)[3], 155);
}

// Paint starts up again in the same run: the editor and its curve channel stay, the channel under
// the editor once, the canvas flags as they were; the curve is the straight line again and the
// edit mode the record's.
TEST_F(BrushEditor, ASecondSetupKeepsTheEditorAndItsChannel) {
  ChannelEditorStruct* editor = BrushEditEditor;
  ChannelStruct* channel = BrushEditChannel;
  CanvasStruct* canvas = BrushEditCanvas;
  const int32_t grid = CcGetPrefFlag(canvas, 2), mode = CeGetEditMode(editor);
  ChClear(channel);
  ChSetValue(channel, 0.35f);
  ChKey(channel, 1.0f, 1);
  BrushEditType.channelEditMode = 2;
  BrushEditSetup();
  EXPECT_EQ(BrushEditEditor, editor);
  EXPECT_EQ(BrushEditChannel, channel);
  EXPECT_EQ(BrushEditCanvas, canvas);
  EXPECT_EQ(CcGetPrefFlag(canvas, 2), grid);
  EXPECT_EQ(ChGetChild(CeGetChannel(editor)), channel);
  EXPECT_EQ(ChGetBrother(channel), nullptr);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel, 0.5f), 0.5f);
  EXPECT_EQ(CeGetEditMode(editor), 2);
  EXPECT_EQ(CeGetCurrentChannel(editor), channel);
  CeSetEditMode(editor, mode);
}

// Held ";" (bit 0x1000) makes a Gaussian brush whatever the edit type: 255 - gauss of the whole
// distance from the centre, 0 beyond half the width; the pressure map is left alone.
TEST_F(BrushEditor, GaussianBrushIgnoresTheEditType) {
  KeepPressureMap kmap;
  setEditor(64, 48);
  randomImage(64, 48, 5);
  BrushEditType.editType = 1;
  for (uint32_t& v : BrushPressureMap) v = 0x12345678;
  hold(SEMICOLONKEY, true);
  BrushEditApplyCurve();
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t c = 0; c < 64; ++c) {
      const float dx = float(c - 32), dy = float(r - 24);
      const int32_t d = int32_t(sqrtf(dx * dx + dy * dy));
      ASSERT_EQ(at(c, r)[3], uint8_t(255 - gaussFormula(d, 64.0f, 255))) << c << "," << r;
    }
  EXPECT_EQ(at(0, 0)[3], 0);
  EXPECT_EQ(at(32, 24)[3], 254);
  EXPECT_EQ(BrushPressureMap[50], 0x12345678u);
}

// Rectangles of one or two pixels in either direction are written inside the image only (the
// sanitizer checks), by the profile with and without noise, the Gaussian brush and the tools.
TEST_F(BrushEditor, TinyEditorRectanglesStayInsideTheImage) {
  struct Size {
    int32_t w, h;
  } sizes[] = {{2, 2}, {1, 200}, {200, 1}, {1, 1}, {2, 1}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    setEditor(s.w, s.h);
    randomImage(s.w, s.h, 9);
    BrushEditApplyCurve();
    if (s.w == 1 && s.h == 1) {
      EXPECT_EQ(at(0)[3], 255);
    }
    hold(RKEY, true);
    BrushEditApplyCurve();
    hold(RKEY, false);
    hold(SEMICOLONKEY, true);
    BrushEditApplyCurve();
    hold(SEMICOLONKEY, false);
    BrushEditBlur();
    BrushEditMakeMono();
    BrushEditInvert();
  }
}

// Blur, Mono and Invert against loops written from their rules: the average of each colour over
// the pixel and its neighbours inside the image (9, 6 or 4 of them) with alpha 0; grey from the
// three weight tables; 255 minus each colour with alpha kept.
TEST_F(BrushEditor, BlurMonoAndInvertFollowTheirRules) {
  const int32_t W = 13, H = 7;
  randomImage(W, H, 11);
  auto copy = [&] {
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(BrushEditPixels),
                                reinterpret_cast<uint8_t*>(BrushEditPixels) + W * H * 4);
  };
  const std::vector<uint8_t> in = copy();
  BrushEditBlur();
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      int32_t sum[4] = {0, 0, 0, 0}, n = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t x = c + dx, y = r + dy;
          if (x < 0 || y < 0 || x >= W || y >= H) continue;
          for (int k = 1; k < 4; ++k) sum[k] += in[size_t((y * W + x) * 4 + k)];
          ++n;
        }
      const bool corner = (c == 0 || c == W - 1) && (r == 0 || r == H - 1);
      const bool edge = !corner && (c == 0 || c == W - 1 || r == 0 || r == H - 1);
      ASSERT_EQ(n, corner ? 4 : edge ? 6 : 9);
      ASSERT_EQ(at(c, r)[0], 0);
      for (int k = 1; k < 4; ++k) ASSERT_EQ(at(c, r)[k], sum[k] / n) << c << "," << r << " " << k;
    }

  randomImage(W, H, 12);
  const std::vector<uint8_t> colours = copy();
  BrushEditMakeMono();
  for (int32_t i = 0; i < W * H; ++i) {
    const uint8_t* p = &colours[size_t(i) * 4];
    const int32_t tr = int32_t(p[3] * 0.299 * 256 + 0.5), tg = int32_t(p[2] * 0.587 * 256 + 0.5),
                  tb = int32_t(p[1] * 0.114 * 256 + 0.5);
    const uint8_t grey = uint8_t((tr + tg + tb) >> 8);
    ASSERT_EQ(at(i)[0], p[0]);
    for (int k = 1; k < 4; ++k) ASSERT_EQ(at(i)[k], grey) << i;
  }

  randomImage(W, H, 13);
  const std::vector<uint8_t> before = copy();
  BrushEditInvert();
  for (int32_t i = 0; i < W * H * 4; ++i)
    ASSERT_EQ(at(0)[i], i % 4 == 0 ? before[size_t(i)] : uint8_t(255 - before[size_t(i)])) << i;
}

// Mono agrees within 1 with an independent Rec. 601 luma conversion (ImageMagick's).
TEST_F(BrushEditor, MonoAgreesWithAnIndependentLumaConversion) {
  if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
  const int32_t W = 64, H = 32;
  randomImage(W, H, 21);
  const std::string dir = std::string(ZELKO_TEST_TMP) + "/BrushEditorMono";
  std::filesystem::create_directories(dir);
  const std::string in = dir + "/in.ppm", out = dir + "/out.pgm";
  {
    std::ofstream f(in, std::ios::binary);
    f << "P6\n" << W << " " << H << "\n255\n";
    for (int32_t i = 0; i < W * H; ++i) f.put(char(at(i)[3])).put(char(at(i)[2])).put(char(at(i)[1]));
  }
  const std::string command = "convert " + in + " -grayscale Rec601Luma -depth 8 " + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  BrushEditMakeMono();
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  f >> magic >> w >> h >> maxval;
  f.get();
  ASSERT_EQ(magic, "P5");
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  for (int32_t i = 0; i < W * H; ++i) {
    const int grey = f.get();
    ASSERT_LE(std::abs(grey - int(at(i)[3])), 1) << i;
  }
}

// Two brushes of the tracked allocator, the first selected, with a pressure curve of their own.
class BrushEditorBrushes : public BrushEditor {
 protected:
  Keep<ScrollButton> kbutton{BrushesButton};
  Keep<BrushRecord*> kbrushes{Brushes};
  Keep<int16_t> kbrush{PaintBrush}, kprevious{PreviousPaintBrush}, kside{BrushSize};
  Keep<uint16_t> krate{PointerInterpolateRate};
  KeepPressureMap kmap;
  void SetUp() override {
    BrushEditor::SetUp();
    Brushes = static_cast<BrushRecord*>(p_calloc(2, sizeof(BrushRecord)));
    BrushesButton.icons = static_cast<IconRecord*>(p_calloc(2, sizeof(IconRecord)));
    BrushesButton.count = 2;
    for (int i = 0; i < 2; ++i) {
      IconRecord& icon = BrushesButton.icons[i];
      icon.name = p_strdup(i ? "second" : "first");
      icon.width = icon.height = 16;
      icon.depth = 8, icon.shift = 24;
      icon.pixels = static_cast<uint32_t*>(p_calloc(256, sizeof(uint32_t)));
      for (int k = 0; k < 256; ++k) icon.pixels[k] = uint32_t((k * 3 + i * 50) & 0xFF);
      for (int k = 0; k < BrushPressurePoints; ++k) Brushes[i].pressure[k] = int32_t(k * 1000 + i);
    }
    PaintBrush = 0;
    PreviousPaintBrush = 0;
  }
  void TearDown() override {
    for (int i = 0; i < BrushesButton.count; ++i) {
      p_free(&BrushesButton.icons[i].name);
      p_free(&BrushesButton.icons[i].pixels);
    }
    p_free(&BrushesButton.icons);
    p_free(&Brushes);
    BrushEditor::TearDown();
  }
  // The editor image's grey resampled to side x side, nearest pixel.
  static std::vector<uint32_t> resampled(int32_t side) {
    std::vector<uint32_t> v(size_t(side) * size_t(side));
    const float xs = float(BrushEditWidth) / float(side), ys = float(BrushEditHeight) / float(side);
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x)
        v[size_t(y * side + x)] = at(int32_t(float(x) * xs), int32_t(float(y) * ys))[3];
    return v;
  }
};

TEST_F(BrushEditorBrushes, NewAppendsAUserBrushWithTheEditorImage) {
  setEditor(50, 30);
  randomImage(50, 30, 31);
  BrushEditNew();
  ASSERT_EQ(BrushesButton.count, 3);
  EXPECT_EQ(PaintBrush, 2);
  const BrushRecord& r = Brushes[2];
  EXPECT_EQ(r.editor, 0);
  const int16_t values[] = {100, 100, 100, 100, 100, 100, 100};  // size .. colour, noise aside
  const int32_t sources[] = {1, 1, 2, 0, 3, 0, 0};
  const int attributes[] = {0, 1, 2, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(r.value[attributes[i]], values[i]) << i;
    EXPECT_EQ(r.source[attributes[i]], sources[i]) << i;
  }
  for (int k = 0; k < BrushPressurePoints; ++k) ASSERT_EQ(r.pressure[k], int32_t(k * 1000)) << k;
  const IconRecord& icon = BrushesButton.icons[2];
  EXPECT_STREQ(icon.name, "userbrush");
  EXPECT_EQ(icon.width, 128);
  EXPECT_EQ(icon.height, 128);
  EXPECT_EQ(icon.depth, 8);
  EXPECT_EQ(icon.shift, 24);
  const std::vector<uint32_t> expected = resampled(128);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(icon.pixels[i], expected[i]) << i;
  // The earlier brushes are intact.
  EXPECT_STREQ(BrushesButton.icons[1].name, "second");
  EXPECT_EQ(Brushes[1].pressure[7], 7001);
  EXPECT_EQ(BrushSize, 128);
}

TEST_F(BrushEditorBrushes, UpdateReplacesTheCurrentBrushImage) {
  PaintBrush = 1;
  setEditor(20, 40);
  randomImage(20, 40, 33);
  BrushEditUpdate();
  const IconRecord& icon = BrushesButton.icons[1];
  ASSERT_EQ(icon.width, 128);
  ASSERT_EQ(icon.height, 128);
  const std::vector<uint32_t> expected = resampled(128);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(icon.pixels[i], expected[i]) << i;
  EXPECT_EQ(BrushesButton.icons[0].width, 16);
  EXPECT_EQ(BrushesButton.count, 2);
}

// Showing the editor resamples the current brush into the editor image.
TEST_F(BrushEditorBrushes, OpeningTheEditorShowsTheCurrentBrush) {
  Keep<int32_t> kmodified{PaletteModified};
  PaletteModified = 0;
  setEditor(32, 48);
  BrushMenu = 1;
  BrushEditType.initialised = 1;
  BrushEditInit();
  for (int32_t r = 0; r < 48; ++r)
    for (int32_t c = 0; c < 32; ++c) {
      const uint8_t v = uint8_t(BrushesButton.icons[0].pixels[size_t(int32_t(float(r) * (16.0f / 48.0f)) * 16 +
                                                                      int32_t(float(c) * 0.5f))]);
      for (int k = 0; k < 4; ++k) ASSERT_EQ(at(c, r)[k], v) << c << "," << r;
    }
}

// The pressure curve: the reset keys (0, 0) and (1, 0.35) give 89 << 24 at pressure 100 and 0 at
// 0; Pressure update writes the same curve into the current brush and selects it.
TEST_F(BrushEditorBrushes, PressureResetAndUpdate) {
  const int32_t gid = OffscreenWindowOpen(64, 48, "brush editor");
  ASSERT_GT(gid, 0);
  BrushEditType.editType = 1;
  BrushPressureReset();
  EXPECT_EQ(BrushPressureMap[100], 89u << 24);
  EXPECT_EQ(BrushPressureMap[0], 0u);
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(BrushPressureMap[i] & 0x00FFFFFFu, 0u) << i;
    EXPECT_GE(BrushPressureMap[i], BrushPressureMap[i - 1]) << i;
  }
  const std::vector<uint32_t> map(BrushPressureMap, BrushPressureMap + BrushPressurePoints);
  for (uint32_t& v : BrushPressureMap) v = 0;
  BrushPressureUpdate();
  for (int i = 0; i < BrushPressurePoints; ++i) {
    ASSERT_EQ(uint32_t(Brushes[0].pressure[i]), map[size_t(i)]) << i;
    ASSERT_EQ(BrushPressureMap[i], map[size_t(i)]) << i;
  }
  winclose(gid);
}

// ---- files ----

class BrushEditorFiles : public library_files_test::LibraryFiles {
 protected:
  Keep<BrushEditRecord> krecord{BrushEditType};
  Keep<ScrollButton> kbutton{BrushesButton};
  Keep<BrushRecord*> kbrushes{Brushes};
  Keep<int16_t> kbrush{PaintBrush}, kprevious{PreviousPaintBrush}, kside{BrushSize};
  Keep<uint16_t> krate{PointerInterpolateRate};
  Keep<uint8_t*> ktmp{PaintTmp2};
  Keep<int32_t> kframebytes{FrameByteSize};
  // Selecting the saved or loaded brush copies its pressure map and name into the live ones.
  std::vector<uint32_t> pressure_{BrushPressureMap, BrushPressureMap + BrushPressureEntries};
  std::string brushName_ = PaintBrushName;
  std::string brushDir_;
  std::vector<uint8_t> tmp_;
  static void SetUpTestSuite() {
    LibraryFiles::SetUpTestSuite();
    if (!BrushEditEditor) BrushEditSetup();
  }
  void SetUp() override {
    LibraryFiles::SetUp();
    brushDir_ = BrushDirectory;
    std::snprintf(BrushDirectory, PaintDirectorySize, "%s", dir_.c_str());
    FrameByteSize = FramePixelSize * FrameDepth;
    tmp_.assign(size_t(FrameBufferSize), 0);
    PaintTmp2 = tmp_.data();
    Brushes = static_cast<BrushRecord*>(p_calloc(1, sizeof(BrushRecord)));
    BrushesButton.icons = static_cast<IconRecord*>(p_calloc(1, sizeof(IconRecord)));
    BrushesButton.count = 1;
    IconRecord& icon = BrushesButton.icons[0];
    icon.name = p_strdup("only");
    icon.width = icon.height = 8, icon.depth = 8, icon.shift = 24;
    icon.pixels = static_cast<uint32_t*>(p_calloc(64, sizeof(uint32_t)));
    PaintBrush = PreviousPaintBrush = 0;
    BrushEditType.editType = 0;
    BrushEditCurveReset();
    BrushEditType.left = 0, BrushEditType.right = 39, BrushEditType.bottom = 0, BrushEditType.top = 19;
    randomImage(40, 20, 41);
  }
  void TearDown() override {
    for (int i = 0; i < BrushesButton.count; ++i) {
      p_free(&BrushesButton.icons[i].name);
      p_free(&BrushesButton.icons[i].pixels);
    }
    p_free(&BrushesButton.icons);
    p_free(&Brushes);
    std::copy(pressure_.begin(), pressure_.end(), BrushPressureMap);
    std::snprintf(PaintBrushName, PaintBrushNameSize, "%s", brushName_.c_str());
    std::snprintf(BrushDirectory, PaintDirectorySize, "%s", brushDir_.c_str());
    LibraryFiles::TearDown();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
};

// Input/output type 0 writes the brush, 1 the curve, 2 both, the brush first (the last message
// names the curve).
TEST_F(BrushEditorFiles, SaveWritesTheBrushTheCurveOrBoth) {
  struct Case {
    int32_t io;
    bool brush, curve;
    const char* last;
  } cases[] = {{0, true, false, ".brush"}, {1, false, true, ".dve"}, {2, true, true, ".dve"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.io);
    const std::string name = "b" + std::to_string(c.io);
    BrushEditType.ioType = c.io;
    char text[64];
    std::snprintf(text, sizeof text, "%s", name.c_str());
    MessageClear();
    BrushEditSaveFile(text);
    EXPECT_EQ(exists(name + ".brush"), c.brush);
    EXPECT_EQ(exists(name + ".dve"), c.curve);
    const std::string message = MessageBuffer;
    EXPECT_TRUE(error_text::Names(message, path(name + c.last), MessageBufferSize)) << message;
  }
  // The brush file holds the editor image as the 128 x 128 brush; the proxy is beside it.
  const library_files_test::Bytes file = library_files_test::fileBytes(path("b0.brush"));
  ASSERT_EQ(file.size(), BrushFileHeaderBytes + 128 * 128);
  EXPECT_EQ(file[BrushFileHeaderBytes], at(0)[3]);
  EXPECT_EQ(BrushesButton.icons[0].width, 128);
  EXPECT_TRUE(exists("b0.brush.p"));
}

TEST_F(BrushEditorFiles, ADeclinedOverwriteWritesNeitherFile) {
  BrushEditType.ioType = 2;
  library_files_test::writeBytes(path("kept.brush"), {1, 2, 3});
  char name[] = "kept";
  declineNext();
  BrushEditSaveFile(name);
  EXPECT_EQ(library_files_test::fileBytes(path("kept.brush")), (library_files_test::Bytes{1, 2, 3}));
  EXPECT_FALSE(exists("kept.dve"));
  EXPECT_EQ(BrushesButton.icons[0].width, 8);
}

// What was saved loads back: the brush into the current brush and the editor image, the curve
// into the editor's channel.
TEST_F(BrushEditorFiles, LoadReadsBackWhatWasSaved) {
  BrushEditType.ioType = 2;
  ChClear(BrushEditChannel);
  for (float f : {0.0f, 0.4f, 1.0f}) {
    ChSetValue(BrushEditChannel, f * f);
    ChKey(BrushEditChannel, f, 1);
  }
  char name[] = "round";
  BrushEditSaveFile(name);
  const std::vector<uint32_t> saved(BrushesButton.icons[0].pixels, BrushesButton.icons[0].pixels + 128 * 128);
  BrushEditCurveReset();
  randomImage(40, 20, 43);
  BrushEditType.name[0] = 0;
  char again[] = "round";
  BrushEditLoadFile(again);
  EXPECT_STREQ(BrushEditType.name, "round");
  ASSERT_EQ(BrushesButton.icons[0].width, 128);
  for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(BrushesButton.icons[0].pixels[i], saved[i]) << i;
  EXPECT_EQ(ChGetSize(BrushEditChannel), 3);
  EXPECT_NEAR(ChGetInterpolatedValue(BrushEditChannel, 0.4f), 0.16f, 1e-4);
  // The editor image shows the loaded brush.
  EXPECT_EQ(at(0)[3], uint8_t(saved[0]));
}

// A name that leads to no brush file is an ordinary error: the program goes on, and the
// current brush is as it was.
TEST_F(BrushEditorFiles, ALoadOfNoBrushFileIsAnErrorThatKeepsTheBrush) {
  BrushEditType.ioType = 0;
  const uint32_t* pixels = BrushesButton.icons[0].pixels;
  char name[] = "nowhere";
  bool fatal = true, raised = false;
  try {
    BrushEditLoadFile(name);
  } catch (const ErrorUnwind& e) {
    raised = true, fatal = e.fatal;
  }
  EXPECT_TRUE(raised);
  EXPECT_FALSE(fatal);
  EXPECT_TRUE(error_text::Names(ERROR_Buffer, path("nowhere.brush"))) << ERROR_Buffer;
  EXPECT_EQ(BrushesButton.icons[0].pixels, pixels);
  EXPECT_STREQ(BrushesButton.icons[0].name, "only");
  EXPECT_EQ(BrushesButton.icons[0].width, 8);
}

// The curve as the editor holds it: interpolation, value and every key's frame and value.
struct CurveShape {
  int32_t interp;
  float value;
  std::vector<std::pair<float, float>> keys;
  bool operator==(const CurveShape&) const = default;
};

CurveShape curveShape() {
  CurveShape shape{BrushEditChannel->interpType, BrushEditChannel->value, {}};
  for (int32_t i = 0; i < BrushEditChannel->size; ++i)
    shape.keys.emplace_back(BrushEditChannel->keys[i].frame, BrushEditChannel->keys[i].value);
  return shape;
}

void setCurve(int32_t interp, std::initializer_list<std::pair<float, float>> keys) {
  ChClear(BrushEditChannel);
  for (const auto& [frame, value] : keys) {
    ChSetValue(BrushEditChannel, value);
    ChKey(BrushEditChannel, frame, 1);
  }
  ChSetInterpType(BrushEditChannel, interp);
}

// A curve file that is missing, is no channel file, or has a damaged block is an ordinary
// error naming it, and the curve is as it was before the load; a good file still loads.
TEST_F(BrushEditorFiles, ACurveFileThatDoesNotReadKeepsTheCurve) {
  BrushEditType.ioType = 1;
  setCurve(ChInterpHermite, {{0.0f, 0.0f}, {0.3f, 0.7f}, {1.0f, 1.0f}});
  const CurveShape loaded = curveShape();
  ASSERT_EQ(ChSaveAscii(path("good.dve").c_str(), BrushEditChannel), 1);
  const library_files_test::Bytes good = library_files_test::fileBytes(path("good.dve"));
  const std::string text(good.begin(), good.end());
  const size_t cut = text.find("Key 1");
  ASSERT_NE(cut, std::string::npos) << text;
  const auto bytes = [](const std::string& t) { return library_files_test::Bytes(t.begin(), t.end()); };
  library_files_test::writeBytes(path("header.dve"), bytes("NoChannelFile 1.4\n" + text.substr(text.find('\n') + 1)));
  library_files_test::writeBytes(path("block.dve"), bytes(text.substr(0, cut) + "Key 1\n    Frame oops\n"));
  struct Case {
    const char* name;
    bool raised;
    int code;
  } cases[] = {{"nowhere", true, ENOENT}, {"header", true, EIO}, {"block", true, EIO}, {"good", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setCurve(ChInterpLinear, {{0.0f, 0.25f}, {0.5f, 0.9f}, {1.0f, 0.1f}});
    const CurveShape before = curveShape();
    char name[32];
    std::snprintf(name, sizeof name, "%s", c.name);
    bool raised = false, fatal = true;
    ERROR_Buffer[0] = 0;
    try {
      BrushEditLoadFile(name);
    } catch (const ErrorUnwind& e) {
      raised = true, fatal = e.fatal;
    }
    EXPECT_EQ(raised, c.raised);
    if (c.raised) {
      EXPECT_FALSE(fatal);
      EXPECT_EQ(ERROR_Number, c.code);
      EXPECT_TRUE(error_text::Names(ERROR_Buffer, path(std::string(c.name) + ".dve"))) << ERROR_Buffer;
      EXPECT_TRUE(curveShape() == before);
    } else {
      EXPECT_TRUE(curveShape() == loaded);
    }
  }
}

// ---- grabs ----

class BrushEditorGrab : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> kmask{MaskMode}, kshow{PaintShow};
  void SetUp() override {
    CanvasScreen::SetUp();
    MaskMode = 0;
    PaintShow = 0;
  }
  void TearDown() override {
    p_zbufferActive();
    p_frontbufferActive();
    CanvasScreen::TearDown();
  }
  // Screen pixel (x, y) of the test pattern, as frame memory.
  static uint32_t pattern(int32_t x, int32_t y) {
    uint32_t p;
    store(&p, uint8_t(x), uint8_t(y), uint8_t(x + y));
    return p;
  }
  static void store(uint32_t* p, uint8_t r, uint8_t g, uint8_t b) {
    px::store32(reinterpret_cast<uint8_t*>(p), px::pack(r, g, b, 255));
  }
  void drawPattern() {
    std::vector<uint32_t> screen(size_t(width_) * size_t(height_));
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) screen[size_t(y * width_ + x)] = pattern(x, y);
    frontbuffer(TRUE);
    lrectwrite(0, 0, Screencoord(width_ - 1), Screencoord(height_ - 1), screen.data());
  }
  static uint32_t pixel(int32_t c, int32_t r) {
    uint32_t p;
    std::memcpy(&p, at(c, r), 4);
    return p;
  }
};

// On a 2048 x 1556 canvas: a rectangle inside is read as it stands; one half outside on the left
// is read unscaled and centred, the rest cleared; one wholly outside on an axis changes nothing.
TEST_F(BrushEditorGrab, HalfOutsideIsCentredAndWhollyOutsideChangesNothing) {
  largeScreen(2048, 1556);
  drawPattern();
  ASSERT_EQ(BrushEditResizeImage(100, 60), 1);

  BrushEditGrabArea(300, 400, 399, 459, 100, 60);
  for (int32_t r = 0; r < 60; ++r)
    for (int32_t c = 0; c < 100; ++c) ASSERT_EQ(pixel(c, r), pattern(300 + c, 400 + r)) << c << "," << r;

  BrushEditGrabArea(-50, 400, 49, 459, 100, 60);
  for (int32_t r = 0; r < 60; ++r)
    for (int32_t c = 0; c < 100; ++c) {
      const bool visible = c >= 25 && c < 75;
      ASSERT_EQ(pixel(c, r), visible ? pattern(c - 25, 400 + r) : 0u) << c << "," << r;
    }

  BrushEditGrabArea(300, 400, 399, 459, 100, 60);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(BrushEditPixels),
                                    reinterpret_cast<uint8_t*>(BrushEditPixels) + 100 * 60 * 4);
  struct Outside {
    int32_t x1, y1, x2, y2;
  } outside[] = {{-300, 400, -201, 459}, {300, 1600, 399, 1659}, {2100, -80, 2199, -21}};
  for (const Outside& o : outside) {
    BrushEditGrabArea(o.x1, o.y1, o.x2, o.y2, 100, 60);
    ASSERT_EQ(std::memcmp(BrushEditPixels, before.data(), before.size()), 0) << o.x1 << "," << o.y1;
  }
  // The canvas keeps its picture.
  const std::vector<uint32_t> shown = screen(300, 400, 309, 409);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      uint32_t p = pattern(300 + x, 400 + y);
      ASSERT_EQ(shown[size_t(y * 10 + x)], px::load32(reinterpret_cast<const uint8_t*>(&p))) << x << "," << y;
    }
}

// A rectangle of another size than the editor image is resampled to it.
TEST_F(BrushEditorGrab, ALargerRectangleIsResampledToTheEditorSize) {
  largeScreen(400, 300);
  drawPattern();
  BrushEditGrabArea(100, 50, 299, 169, 100, 60);
  ASSERT_EQ(BrushEditWidth, 100);
  ASSERT_EQ(BrushEditHeight, 60);
  for (int32_t r = 0; r < 60; ++r)
    for (int32_t c = 0; c < 100; ++c) ASSERT_EQ(pixel(c, r), pattern(100 + 2 * c, 50 + 2 * r)) << c << "," << r;
}

// The held-key masks of the curve editor and the cursor glyphs of its edit modes.
TEST(BrushEditorKeys, MasksChooseModesAndModesGlyphs) {
  const int32_t masks[][2] = {{0x8, 1}, {0x10, 4}, {0x40, 2}, {0x400, 0}, {0x4000, 3}, {0x10000, 5},
                              {0x20, -1}, {0x1000, -1}, {0x18, -1}, {0, -1}};
  for (const auto& m : masks) EXPECT_EQ(BrushEditModeForKeys(m[0]), m[1]) << std::hex << m[0];
  const int32_t glyphs[][2] = {{0, 20}, {1, 18}, {2, 19}, {9, 14}, {10, 15}, {3, -1}, {11, -1}};
  for (const auto& g : glyphs) EXPECT_EQ(BrushEditGlyphForMode(g[0]), g[1]) << g[0];
}

}  // namespace
