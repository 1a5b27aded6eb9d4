// The wipe plug-in over a front and a back clip of one colour each: the edge processed directly
// and in the module, the blur band and its noise on one and on several workers, the pointer's
// drags of the pivot and the edge, the overlay the viewer shows, and the host setup file that
// keeps the controls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imgproc/mp.h"
#include "platform/bytes/pixel.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/brivos/brivos_fixture.h"
#include "tests/imgproc/kernel_fixture.h"

namespace {

const uint8_t FrontColour[3] = {10, 20, 30}, BackColour[3] = {200, 100, 50};  // blue, green, red

class Wipe : public Brivos {
 protected:
  void SetUp() override {
    Brivos::SetUp();
    load("brivoWipe");
  }
  static Picture front() { return filled(FrontColour[0], FrontColour[1], FrontColour[2]); }
  static Picture back() { return filled(BackColour[0], BackColour[1], BackColour[2]); }
  static BrivoFloatControl* number(int slot) {
    return symbol<BrivoFloatControl>(("BrivoFloat" + std::to_string(slot)).c_str());
  }
  static float& pivotX() { return number(6)->value; }
  static float& pivotY() { return number(7)->value; }
  static float& angle() { return number(13)->value; }
  static int32_t& blur() { return symbol<BrivoIntControl>("BrivoInt20")->value; }
  static float& randomness() { return number(21)->value; }
  static uint8_t& display() { return symbol<BrivoBooleanControl>("BrivoBoolean27")->value; }
  static const char* pointerText() { return symbol<BrivoStringControl>("BrivoString9")->value; }

  // The module over clips of n frames, at time-line frame `frame` (0-based).
  void inModule(int32_t n = 4, int32_t frame = 0) {
    choose({clip(1, std::vector<Picture>(size_t(n), front())), clip(2, std::vector<Picture>(size_t(n), back()))},
           true);
    BrivoFrameNumeric.Value = frame + 1;
    BrivoLoadInputs(frame);
  }
  static Picture rendered() {
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
    EXPECT_EQ(out, FrameBuffers[2]);
    return out ? Picture(out, out + bytes()) : Picture(bytes(), 0);
  }
  // A pointer event at image (x, y): the buffer the plug-in gives to show, or null.
  static void* pointer(float x, float y, float pressure = 1.0f) {
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    return BrivoEntries.Interact(info, 0, 0, pressure, x, y, 1.0f);
  }
  static const uint8_t* pixel(const Picture& p, int x, int y) { return &p[(size_t(y) * FrameWidth + size_t(x)) * 3]; }
  // The pixels of `p` unlike `expected(x, y)` (null: the pixel is not checked).
  static int unlike(const Picture& p, const std::function<const uint8_t*(int, int)>& expected) {
    int n = 0;
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x)
        if (const uint8_t* e = expected(x, y)) n += std::memcmp(pixel(p, x, y), e, 3) != 0;
    return n;
  }
  // The blur band of an edge along row y0 (angle 0), with the random sequence of every worker
  // starting at `frame`, over the split the last fork used.
  static Picture band(float y0, float b, float r, int32_t frame) {
    Picture p(bytes(), 0);
    for (size_t worker = 0; worker < MpOffsets->size(); ++worker) {
      SampleRandom random{uint32_t(frame)};
      for (int32_t i = (*MpOffsets)[worker]; i < (*MpOffsets)[worker] + (*MpPixels)[worker]; ++i) {
        const float s = float(i / FrameWidth) - y0;
        const float w = float(float(random()) * (r * b) / 32767.0f + (1.0 - r) * b);
        uint8_t* q = &p[size_t(i) * 3];
        if (std::fabs(s) < w) {
          const float a = float(s / w * 0.5 + 0.5);
          for (int k = 0; k < 3; ++k) q[k] = uint8_t(BackColour[k] * a + FrontColour[k] * (1.0f - a));
        } else {
          std::memcpy(q, s <= 0 ? FrontColour : BackColour, 3);
        }
      }
    }
    return p;
  }
};

// Processed directly the pivot moves from its initial to its final fraction of the frame over
// the clip, and the edge is hard whatever the module's blur: the front on and below the edge.
// A clip of one frame shows the initial edge.
TEST_F(Wipe, DirectProcessingSweepsTheEdgeLinearly) {
  struct Case {
    const char* name;
    int32_t frames;
    float initialY, finalY;
  } cases[] = {{"the defaults over five frames", 5, 1.0f, 0.0f},
               {"one frame, from the top", 1, 1.0f, 0.0f},
               {"one frame, from the middle", 1, 0.5f, 0.0f},
               {"upwards over three frames", 3, 0.25f, 0.75f}};
  blur() = 50;
  randomness() = 0.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    number(2)->value = c.initialY;
    number(3)->value = c.finalY;
    const std::vector<Picture> out = run({std::vector<Picture>(size_t(c.frames), front()),
                                          std::vector<Picture>(size_t(c.frames), back())});
    ASSERT_EQ(out.size(), size_t(c.frames));
    const float g = float(std::max(1, c.frames - 1));
    for (int32_t f = 0; f < c.frames; ++f) {
      SCOPED_TRACE(f);
      const float edge = (c.initialY + (c.finalY - c.initialY) / g * float(f)) * float(FrameHeight);
      EXPECT_EQ(unlike(out[size_t(f)], [&](int, int y) { return float(y) - edge <= 0 ? FrontColour : BackColour; }), 0);
    }
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
  }
  // The defaults: all front at the first frame, only row 0 at the last.
  number(2)->value = 1.0f, number(3)->value = 0.0f;
  const std::vector<Picture> out = run({std::vector<Picture>(3, front()), std::vector<Picture>(3, back())});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(unlike(out[0], [](int, int) { return FrontColour; }), 0);
  EXPECT_EQ(unlike(out[2], [](int, int y) { return y == 0 ? FrontColour : BackColour; }), 0);
}

// In the module the edge runs through the pivot at the pivot angle; with angle 0 the rows up
// to the pivot's, its own included (s = 0), show the front; turned half round, the rows above.
TEST_F(Wipe, TheModuleEdgeRunsThroughThePivotAtItsAngle) {
  inModule();
  pivotX() = 20, pivotY() = 30;
  angle() = 0;
  EXPECT_EQ(unlike(rendered(), [](int, int y) { return y <= 30 ? FrontColour : BackColour; }), 0);
  angle() = 180;
  EXPECT_EQ(unlike(rendered(), [](int, int y) -> const uint8_t* { return y == 30 ? nullptr : y > 30 ? FrontColour : BackColour; }), 0);
}

// With randomness 0 the band is exactly |s| < blur, a linear ramp from the front to the back;
// with randomness 1 each pixel's width is a value of the plug-in's generator, whose sequence
// starts at the frame number in every worker, so a frame renders the same band each time.
TEST_F(Wipe, TheBlurBandFollowsTheGeneratorOfEachWorker) {
  pivotX() = 10, pivotY() = 20;
  angle() = 0;
  for (int workers : {1, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Workers pool(workers);
    inModule(6, 3);
    blur() = 6;
    randomness() = 0;
    const Picture ramp = rendered();
    EXPECT_EQ(MpOffsets->size(), size_t(workers));
    EXPECT_EQ(ramp, band(20, 6, 0, 3));
    EXPECT_EQ(unlike(ramp, [](int, int y) -> const uint8_t* { return y <= 14 ? FrontColour : y >= 26 ? BackColour : nullptr; }), 0);
    EXPECT_EQ(pixel(ramp, 0, 20)[2], uint8_t(BackColour[2] * 0.5f + FrontColour[2] * 0.5f));
    blur() = 8;
    randomness() = 1;
    const Picture noisy = rendered();
    EXPECT_EQ(noisy, band(20, 8, 1, 3));
    EXPECT_EQ(rendered(), noisy);
    BrivoFrameNumeric.Value = 2;
    EXPECT_EQ(rendered(), band(20, 8, 1, 1));
    EXPECT_NE(rendered(), noisy);
  }
  // Frame 1 on one worker: the band widths of the first pixels are the sequence after seed 1,
  // 16838, 5758 and 10113 of 32767, of a blur of 500.
  inModule(6, 1);
  pivotY() = 47;
  blur() = 500;
  const Picture wide = rendered();
  const int32_t values[3] = {16838, 5758, 10113};
  for (int i = 0; i < 3; ++i) {
    const float w = float(float(values[i]) * 500.0f / 32767.0f + 0.0 * 500.0f), a = float(-47.0f / w * 0.5 + 0.5);
    EXPECT_EQ(pixel(wide, i, 0)[2], uint8_t(BackColour[2] * a + FrontColour[2] * (1.0f - a))) << i;
  }
}

// A press within 5 pixels of the pivot drags it; one within 5 pixels of the edge turns the edge
// by the side of the pivot it holds, in half-degree steps; the release renders the new edge.
TEST_F(Wipe, PressesDragThePivotAndTurnTheEdge) {
  inModule();
  pivotX() = 20, pivotY() = 20;
  angle() = 0;
  // Far from both, and 5 pixels from the pivot and the edge: nothing.
  for (auto [x, y] : {std::pair{40.0f, 40.0f}, {20.0f, 25.0f}}) {
    EXPECT_EQ(pointer(x, y), nullptr);
    EXPECT_EQ(pointer(x, y, 0.0f), nullptr);
    EXPECT_EQ(pivotX(), 20.0f);
    EXPECT_EQ(pivotY(), 20.0f);
    EXPECT_EQ(angle(), 0.0f);
  }
  EXPECT_STREQ(pointerText(), "20, 25");
  // The pivot follows the press; the release shows the frame wiped at its row.
  EXPECT_EQ(pointer(22.5f, 23.25f), nullptr);
  EXPECT_EQ(pivotX(), 22.5f);
  EXPECT_EQ(pivotY(), 23.25f);
  EXPECT_EQ(pointer(30, 26), nullptr);
  EXPECT_STREQ(pointerText(), "30, 26");
  auto* shown = static_cast<uint8_t*>(pointer(30, 26, 0.0f));
  ASSERT_EQ(shown, FrameBuffers[2]);
  EXPECT_EQ(unlike(Picture(shown, shown + bytes()), [](int, int y) { return y <= 26 ? FrontColour : BackColour; }), 0);
  // On the edge on the angle's side: d = +1, the angle to the pointer's direction in steps of
  // half a degree, turns of less than half a degree ignored.
  struct Turn {
    float x, y, angle;
  } forward[] = {{50, 28, 5.5f}, {50, 26.05f, 0.0f}, {50, 26.15f, 0.0f}, {50, 26.2f, 0.5f}};
  for (const Turn& t : forward) {
    EXPECT_EQ(pointer(t.x, t.y), nullptr);
    EXPECT_EQ(angle(), t.angle) << t.x << ", " << t.y;
  }
  EXPECT_EQ(pointer(50, 26.2f, 0.0f), FrameBuffers[2]);
  // Beyond the pivot: d = -1, the edge follows the pointer on the far side.
  angle() = 0;
  EXPECT_EQ(pointer(10, 27), nullptr);
  EXPECT_EQ(angle(), -3.0f);
  EXPECT_EQ(pointer(0, 26), nullptr);
  EXPECT_EQ(angle(), 0.0f);
  EXPECT_EQ(pointer(0, 26, 0.0f), FrameBuffers[2]);
  // Near the pivot and the edge both: the pivot is dragged.
  EXPECT_EQ(pointer(32, 26), nullptr);
  EXPECT_EQ(pivotX(), 32.0f);
  EXPECT_EQ(angle(), 0.0f);
  EXPECT_EQ(pointer(32, 26, 0.0f), FrameBuffers[2]);
  // The edge held where the pointer's direction has wrapped past 180 degrees: still the angle's
  // own side, so the front stays where it was.
  pivotX() = 30, pivotY() = 20;
  angle() = 179.5f;
  const float far = float(-179.5 * M_PI / 180.0);
  EXPECT_EQ(pointer(30 + 20 * std::cos(far), 20 + 20 * std::sin(far)), nullptr);
  EXPECT_EQ(angle(), -179.5f);
  EXPECT_EQ(pointer(0, 0, 0.0f), FrameBuffers[2]);
}

// With Display Wipe Edge off the pointer only shows its position and ends a drag; the control
// sets the viewer cursor, 20 on and 1 off.
TEST_F(Wipe, DisplayWipeEdgeOffLeavesTheEdgeAlone) {
  EXPECT_EQ(BrivoCursor, 20);
  inModule();
  pivotX() = 20, pivotY() = 20;
  EXPECT_EQ(pointer(21, 21), nullptr);  // a pivot drag under way
  display() = 0;
  EXPECT_EQ(BrivoCallCallback(27, 1), nullptr);
  EXPECT_EQ(BrivoCursor, 1);
  EXPECT_EQ(pointer(12.7f, 7.9f), nullptr);
  EXPECT_STREQ(pointerText(), "12, 7");
  EXPECT_EQ(pivotX(), 21.0f);
  display() = 1;
  BrivoCallCallback(27, 1);
  EXPECT_EQ(BrivoCursor, 20);
  EXPECT_EQ(pointer(12.7f, 7.9f, 0.0f), nullptr) << "the drag ended";
}

// The controls' callbacks: the edge controls render on a completed edit only.
TEST_F(Wipe, TheEdgeControlsRenderOnACompletedEdit) {
  inModule();
  for (int slot : {6, 7, 13, 20, 21}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(BrivoCallCallback(slot, 1), FrameBuffers[2]);
    EXPECT_EQ(BrivoCallCallback(slot, 0), nullptr);
  }
}

// The host setup file keeps the controls from one load to the next, Display Wipe Edge with the
// cursor it sets, and the pivot's pixels scale with the frame.
TEST_F(Wipe, TheSetupFileKeepsTheControls) {
  EXPECT_EQ(number(2)->value, 1.0f);
  pivotX() = 33;
  angle() = 12.5f;
  blur() = 7;
  number(5)->value = 90;
  display() = 0;
  BrivoClosePlugin();
  load("brivoWipe");
  EXPECT_EQ(pivotX(), 33.0f);
  EXPECT_EQ(angle(), 12.5f);
  EXPECT_EQ(blur(), 7);
  EXPECT_EQ(number(5)->value, 90.0f);
  EXPECT_EQ(display(), 0);
  EXPECT_EQ(BrivoCursor, 1);
  // Made on frames of half the size, the pivot's pixels double; the angle stays.
  pivotY() = 10;
  BrivoClosePlugin();
  std::string setup;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "/setups"))
    if (e.is_regular_file()) setup = e.path().string();
  ASSERT_FALSE(setup.empty());
  std::string text = fileBytes(setup);
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"frameWidth 64 ", "frameWidth 32 "},
                                 {"frameHeight 48 ", "frameHeight 24 "}}) {
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), from.size(), to);
  }
  std::ofstream(setup) << text;
  load("brivoWipe");
  EXPECT_EQ(pivotX(), 66.0f);
  EXPECT_EQ(pivotY(), 20.0f);
  EXPECT_EQ(angle(), 12.5f);
}

// The overlay over the viewer's picture: the edge across the viewer through the screen pivot
// at the pivot angle, yellow, and the pivot's box, red; each blue while it is dragged.
class WipeOverlay : public Wipe {
 protected:
  void SetUp() override {
    Wipe::SetUp();
    inModule();
    if (BrivoViewer->ImageWidth[1] != FrameWidth || BrivoViewer->ImageHeight[1] != FrameHeight)
      BrivoViewer = ViewingOpen();
    BrivoModuleEnter();
    ViewingSetViewer(BrivoViewer);
    VuSetZoom(1);
    VuSetPan(0, 0);
    BrivoView = 0;
    ViewingImageToWindow(0, 0, &x0, &y0);
  }
  void TearDown() override {
    BrivoExit();
    BrivoView = 4;
    Wipe::TearDown();
  }
  int16_t x0 = 0, y0 = 0;
  std::vector<uint32_t> screen;
  void draw() {
    frontbuffer(FALSE);
    backbuffer(TRUE);
    GraphicsScreen();
    cpack(0xFF000000u);
    clear();
    BrivoCanvasDraw();
    screen.assign(size_t(W) * H, 0);
    readsource(SRC_BACK);
    lrectread(0, 0, W - 1, H - 1, screen.data());
  }
  uint32_t at(int x, int y) const {
    return px::load32(reinterpret_cast<const uint8_t*>(&screen[size_t(y) * W + size_t(x)])) & 0xFFFFFFu;
  }
  // The columns of the picture beside the pivot's box where no pixel within a row of the line
  // through the screen pivot at `degrees` has `colour`.
  int lineMissing(float degrees, uint32_t colour) const {
    const double sx = pivotX() + x0, sy = pivotY() + y0, t = std::tan(degrees * M_PI / 180.0);
    int missing = 0;
    for (int x = x0; x < x0 + FrameWidth; ++x) {
      const int y = int(std::lround(sy + (x - sx) * t));
      if (y < y0 + 1 || y > y0 + FrameHeight - 2 || std::abs(x - int(sx)) <= 3) continue;
      missing += at(x, y - 1) != colour && at(x, y) != colour && at(x, y + 1) != colour;
    }
    return missing;
  }
  // The pixels inside the pivot's box without `colour`.
  int boxMissing(uint32_t colour) const {
    const int sx = int(pivotX()) + x0, sy = int(pivotY()) + y0;
    int missing = 0;
    for (int y = sy - 2; y <= sy + 1; ++y)
      for (int x = sx - 2; x <= sx + 1; ++x) missing += at(x, y) != colour;
    return missing;
  }
};

constexpr uint32_t Yellow = 0x00FFFFu, Red = 0x0000FFu, Blue = 0xFF0000u, FrontPacked = 0x0A141Eu;

TEST_F(WipeOverlay, TheEdgeAndThePivotAreDrawnOverThePicture) {
  pivotX() = 20, pivotY() = 15;
  angle() = 30;
  draw();
  EXPECT_EQ(lineMissing(30, Yellow), 0);
  EXPECT_EQ(boxMissing(Red), 0);
  EXPECT_EQ(at(x0 + 50, y0 + 5), FrontPacked) << "the front picture away from the edge";
  // Dragging the pivot: the box turns blue.
  EXPECT_EQ(pointer(20, 15), nullptr);
  draw();
  EXPECT_EQ(boxMissing(Blue), 0);
  EXPECT_EQ(lineMissing(30, Yellow), 0);
  EXPECT_EQ(pointer(20, 15, 0.0f), FrameBuffers[2]);
  // Turning the edge: the line turns blue, the box red again.
  EXPECT_EQ(pointer(40, 15 + 20 * std::tan(float(30 * M_PI / 180))), nullptr);
  EXPECT_EQ(angle(), 30.0f);
  draw();
  EXPECT_EQ(lineMissing(30, Blue), 0);
  EXPECT_EQ(boxMissing(Red), 0);
  EXPECT_EQ(pointer(40, 26, 0.0f), FrameBuffers[2]);
  // Upright: one column through the pivot.
  angle() = 90;
  draw();
  int column = 0;
  for (int y = y0; y < y0 + FrameHeight; ++y) column += at(x0 + 20, y) == Yellow;
  EXPECT_EQ(column, FrameHeight - 6) << "the whole column but the pivot's box";
  // Display Wipe Edge off: nothing over the picture.
  display() = 0;
  draw();
  int other = 0;
  for (int y = y0; y < y0 + FrameHeight; ++y)
    for (int x = x0; x < x0 + FrameWidth; ++x) other += at(x, y) != FrontPacked;
  EXPECT_EQ(other, 0);
}

// The plug-in is given the viewer's scale, not its zoom step: at half and a third of the size
// the pivot's box is still drawn over the pivot's pixel.
TEST_F(WipeOverlay, ThePivotBoxIsDrawnOverThePivotAtEveryZoom) {
  pivotX() = 40, pivotY() = 30;
  angle() = 0;
  for (float zoom : {1.0f, 2.0f, 0.0f, -1.0f}) {
    SCOPED_TRACE("zoom step " + std::to_string(zoom));
    ViewingSetViewer(BrivoViewer);
    VuSetZoom(zoom);
    VuSetPan(0, 0);
    int16_t px = 0, py = 0;
    ViewingImageToWindow(40, 30, &px, &py);
    draw();
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (at(x, y) == Red) sx += x, sy += y, ++n;
    ASSERT_GT(n, 0);
    EXPECT_LE(std::abs(sx / n - px), 3);
    EXPECT_LE(std::abs(sy / n - py), 3);
  }
}

}  // namespace
