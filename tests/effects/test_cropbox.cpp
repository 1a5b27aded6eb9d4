// The crop box over a viewer on an off-screen 1280 x 1024 screen, driven by a scripted pen:
// what a press picks, the drags with their limits and keep-aspect, the typed fields, the fits
// and the reset, and the pop-up drawing that leaves the picture alone.
#include "effects/cropbox.h"
#include "platform/process/process.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/viewer.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/png.h"

namespace {

std::vector<int32_t> reasons;

class CropBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    window = winopen("cropbox");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
    GraphicsRGB = 1;
    GraphicsPixelAspectRatio = 1;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 600;
    FrameWidth = 720;
    FrameHeight = 486;
    FrameByteSize = 720 * 486 * 3;
    Tiles = 0;
    FrameBufferX = 640 - 360;
    FrameBufferY = 600 - 243;
    FrameBufferXX = int16_t(FrameBufferX + 719);
    FrameBufferYY = int16_t(FrameBufferY + 485);
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    // The pointer's second of rest after it starts and ends passes at once.
    PointerNap = [](long) { return sginap(0); };
    PointerInit();
    viewer = ViewingOpen();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    winclose(window);
  }
  void SetUp() override {
    ViewingSetViewer(viewer);
    VuSetZoom(1);
    VuSetPan(0, 0);
    FrameWidth = 720;
    FrameHeight = 486;
    ScriptedPen::script.clear();
    ScriptedPen::last = {0, 0, 0};
    PointerRead();
    box = made.emplace_back(CropBoxCreate());
    CropBoxSetMaxima(2048, 2048);
    CropBoxSetValueChangedCallback([](int32_t r) { reasons.push_back(r); });
    CropBoxSetPosition(100, 100, 299, 199, 0);
    reasons.clear();
  }
  void TearDown() override {
    for (Device d : {LEFTCTRLKEY, LEFTSHIFTKEY}) irisgl::detail::pushEvent(d, 0);
    KeyboardCheckStatus();
    // Boxes live to the end of the program; the tests make many.
    for (CropBox* b : made) delete b;
    made.clear();
    CropBoxCurrent = nullptr;
  }
  // The window point of an image point.
  static PenSample at(float x, float y) {
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(x, y, &wx, &wy);
    return {wx, wy, 800};
  }
  // A press at `from`, moves through `to`, then the release; CropBoxPC runs the drag.
  static void drag(PenSample from, std::initializer_list<PenSample> to) {
    ScriptedPen::script.push_back(from);
    PointerRead();
    for (const PenSample& s : to) ScriptedPen::script.push_back(s);
    CropBoxPC();
    // A press that picked nothing leaves its moves unread.
    ScriptedPen::script.clear();
    PointerRead();
  }
  static std::vector<int32_t> corners() {
    int32_t x1, y1, x2, y2;
    CropBoxGetPosition(&x1, &y1, &x2, &y2);
    return {x1, y1, x2, y2};
  }
  static inline int32_t window = -1;
  static inline Viewer* viewer = nullptr;
  CropBox* box = nullptr;
  std::vector<CropBox*> made;
};

using V = std::vector<int32_t>;

TEST_F(CropBoxTest, APressPicksEdgesCornersTheBodyOrNothing) {
  struct Case {
    const char* name;
    float px, py, tx, ty;  // press and drag target, image coordinates
    V box;                 // starting corners x1, y1, x2, y2
    V expected;
    V told;
  } cases[] = {
      {"top-right corner", 295, 195, 320, 230, {100, 100, 299, 199}, {100, 100, 320, 230}, {2, 0}},
      {"bottom-left corner", 108, 92, 80, 60, {100, 100, 299, 199}, {80, 60, 299, 199}, {2, 0}},
      {"left edge alone", 103, 150, 50, 170, {100, 100, 299, 199}, {50, 100, 299, 199}, {2, 0}},
      {"top edge alone", 200, 205, 230, 250, {100, 100, 299, 199}, {100, 100, 299, 250}, {2, 0}},
      {"inside moves", 200, 150, 230, 140, {100, 100, 299, 199}, {130, 90, 329, 189}, {1, 0}},
      {"outside", 50, 50, 80, 80, {100, 100, 299, 199}, {100, 100, 299, 199}, {}},
      {"beyond the tolerance", 100, 215, 100, 250, {100, 100, 299, 199}, {100, 100, 299, 199}, {}},
      {"x2 wins over x1", 108, 150, 140, 150, {100, 100, 115, 199}, {100, 100, 140, 199}, {2, 0}},
      {"y2 wins over y1", 200, 106, 200, 160, {100, 100, 299, 112}, {100, 100, 299, 160}, {2, 0}},
      {"edges cannot cross", 295, 150, 90, 150, {100, 100, 299, 199}, {100, 100, 299, 199}, {2, 0}},
  };
  for (const Case& c : cases) {
    CropBoxSetPosition(c.box[0], c.box[1], c.box[2], c.box[3], 0);
    reasons.clear();
    drag(at(c.px, c.py), {at(c.tx, c.ty)});
    EXPECT_EQ(corners(), c.expected) << c.name;
    EXPECT_EQ(reasons, c.told) << c.name;
    EXPECT_EQ(CropBoxWidthNumeric.Value, c.expected[2] - c.expected[0] + 1) << c.name;
    EXPECT_EQ(CropBoxYNumeric.Value, c.expected[1]) << c.name;
  }
}

TEST_F(CropBoxTest, CtrlAloneKeepsTheProportions) {
  // 200 x 100: pulling the right edge to 339 makes the box 240 wide and 120 high.
  struct Case {
    std::vector<Device> held;
    int32_t y2;
  } cases[] = {{{LEFTCTRLKEY}, 100 + 240 / 2}, {{LEFTCTRLKEY, LEFTSHIFTKEY}, 199}, {{}, 199}};
  for (const Case& c : cases) {
    for (Device d : c.held) irisgl::detail::pushEvent(d, 1);
    CropBoxSetPosition(100, 100, 299, 199, 0);
    drag(at(299, 150), {at(339, 150)});
    EXPECT_EQ(corners(), (V{100, 100, 339, c.y2})) << c.held.size();
    for (Device d : c.held) irisgl::detail::pushEvent(d, 0);
  }
}

TEST_F(CropBoxTest, CtrlOnABoxOfNoWidthOrHeightDragsAsWithout) {
  // The typed fields may make the box 0 wide or 0 high: it has no proportions to keep, and an
  // edge follows the pen as in a plain drag, Ctrl held or not.
  struct Case {
    const char* name;
    bool noWidth;
    float px, py, tx, ty;
    V expected;
  } cases[] = {
      {"0 wide, right edge", true, 99, 150, 150, 150, {100, 100, 150, 199}},
      {"0 high, top edge", false, 200, 99, 200, 150, {100, 100, 299, 150}},
  };
  for (const Case& c : cases) {
    for (bool ctrl : {false, true}) {
      CropBoxSetPosition(100, 100, 299, 199, 0);
      if (c.noWidth) {
        CropBoxWidthNumeric.Value = 0;
        CropBoxSetWidth(3);
      } else {
        CropBoxHeightNumeric.Value = 0;
        CropBoxSetHeight(3);
      }
      if (ctrl) irisgl::detail::pushEvent(LEFTCTRLKEY, 1);
      drag(at(c.px, c.py), {at(c.tx, c.ty)});
      if (ctrl) irisgl::detail::pushEvent(LEFTCTRLKEY, 0);
      EXPECT_EQ(corners(), c.expected) << c.name << (ctrl ? ", Ctrl held" : "");
      EXPECT_EQ(CropBoxWidthNumeric.Value, c.expected[2] - c.expected[0] + 1) << c.name;
      EXPECT_EQ(CropBoxHeightNumeric.Value, c.expected[3] - c.expected[1] + 1) << c.name;
    }
  }
}

TEST_F(CropBoxTest, TheMaximaRefuseAnEdgeWhileTheOtherPickedEdgeMoves) {
  VuSetZoom(-2);  // a quarter: 2048 columns fit the window
  CropBoxSetPosition(0, 0, 2040, 100, 0);
  const float x = 2049.5f;  // would make the box 2050 wide
  drag(at(2040, 100), {at(x, 160)});
  const V c = corners();
  EXPECT_EQ(c[2], 2040) << "a width past 2048 is refused";
  float ix = 0, iy = 0;
  const PenSample target = at(x, 160);
  ViewingWindowToImage(target.x, target.y, &ix, &iy);
  EXPECT_EQ(c[3], int32_t(iy)) << "the top edge still follows";
  // Exactly 2048 wide is allowed.
  CropBoxSetPosition(0, 0, 2040, 100, 0);
  const PenSample edge = at(2047.5f, 100);
  ViewingWindowToImage(edge.x, edge.y, &ix, &iy);
  drag(at(2040, 100), {edge});
  EXPECT_EQ(corners()[2], int32_t(ix) <= 2047 ? int32_t(ix) : 2040);

  // A fresh box has maxima 0 and cannot be resized until they are set.
  VuSetZoom(1);
  made.push_back(CropBoxCreate());
  CropBoxSetPosition(100, 100, 299, 199, 0);
  drag(at(299, 150), {at(350, 150)});
  drag(at(200, 199), {at(200, 250)});
  EXPECT_EQ(corners(), (V{100, 100, 299, 199}));
  CropBoxSetMaxima(2048, 2048);
  drag(at(299, 150), {at(350, 150)});
  EXPECT_EQ(corners()[2], 350);
}

TEST_F(CropBoxTest, TypedFieldsResizeOrMove) {
  CropBoxWidthNumeric.Value = 100;
  CropBoxSetWidth(3);
  EXPECT_EQ(corners(), (V{100, 100, 199, 199}));
  EXPECT_EQ(reasons, V{2});
  reasons.clear();
  CropBoxHeightNumeric.Value = 50;
  CropBoxSetHeight(3);
  EXPECT_EQ(corners(), (V{100, 100, 199, 149}));
  EXPECT_EQ(reasons, V{2});
  reasons.clear();
  CropBoxXNumeric.Value = 40;
  CropBoxSetX(3);
  EXPECT_EQ(corners(), (V{40, 100, 139, 149}));
  EXPECT_EQ(reasons, V{1});
  reasons.clear();
  CropBoxYNumeric.Value = -20;
  CropBoxSetY(3);
  EXPECT_EQ(corners(), (V{40, -20, 139, 29}));
  EXPECT_EQ(reasons, V{1});
  EXPECT_EQ(CropBoxWidthNumeric.Value, 100);
  EXPECT_EQ(CropBoxHeightNumeric.Value, 50);
}

TEST_F(CropBoxTest, FitsResetAndThePositionFlagsInOrder) {
  CropBoxSetPosition(10, 100, 109, 199, 0);
  CropBoxFitWidth();
  const double s = 720.0 / 99.0, c = (100 + 199) * 0.5;
  EXPECT_EQ(corners(), (V{0, int32_t((100 - c) * s + c), 719, int32_t((199 - c) * s + c)}));
  EXPECT_EQ(corners()[1], -210);
  EXPECT_EQ(reasons, V{0});

  CropBoxSetPosition(100, 10, 199, 109, 0);
  CropBoxFitHeight();
  const double t = 486.0 / 99.0, d = (100 + 199) * 0.5;
  EXPECT_EQ(corners(), (V{int32_t((100 - d) * t + d), 0, int32_t((199 - d) * t + d), 485}));

  CropBoxFitFrame();
  EXPECT_EQ(corners(), (V{0, 0, 719, 485}));

  // A box of one column or row is not fitted.
  CropBoxSetPosition(5, 10, 5, 10, 0);
  reasons.clear();
  CropBoxFitWidth();
  CropBoxFitHeight();
  EXPECT_EQ(corners(), (V{5, 10, 5, 10}));
  EXPECT_TRUE(reasons.empty());

  CropBoxSetDefaultPosition(1, 2, 3, 4);
  CropBoxResetItem();
  EXPECT_EQ(corners(), (V{1, 2, 3, 4}));
  reasons.clear();
  CropBoxSetPosition(1, 2, 3, 4, 2 | 4 | 8);
  EXPECT_EQ(reasons, (V{0, 1, 2}));
  CropBoxSetValueChangedCallback(nullptr);
  CropBoxSetPosition(1, 2, 3, 4, 14);  // a null callback is skipped
}

TEST_F(CropBoxTest, TheBoxIsDrawnInThePopUpPlanesOnly) {
  drawmode(PUPDRAW);
  mapcolor(1, 255, 0, 0);
  drawmode(NORMALDRAW);
  CropBoxClear();  // what the other tests drew
  GraphicsScreen();
  frontbuffer(1);
  backbuffer(0);
  // A picture in the colour buffer that the box must not touch.
  cpack(0x00336699);
  clear();
  cpack(0x00CCEEFF);
  rectfi(400, 500, 700, 700);
  std::vector<uint32_t> before(1280 * 1024), after(1280 * 1024);
  lrectread(0, 0, 1279, 1023, before.data());
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/cropbox.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  const std::vector<uint32_t> plain = ReadPngPacked(shot);

  CropBoxDraw();
  lrectread(0, 0, 1279, 1023, after.data());
  EXPECT_EQ(before, after) << "the colour buffer is untouched";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  const std::vector<uint32_t> shown = ReadPngPacked(shot);
  // The outline, a corner handle and a midpoint handle in pop-up colour 1; inside untouched.
  const PenSample corner = at(100, 100), top = at(300, 200);
  const int mx = (corner.x + top.x) / 2;
  const auto pixel = [&](int x, int y) { return shown[size_t(y) * 1280 + size_t(x)]; };
  EXPECT_EQ(pixel(corner.x, corner.y + 20), px::pack(255, 0, 0));
  EXPECT_EQ(pixel(corner.x - 3, corner.y - 3), px::pack(255, 0, 0));
  EXPECT_EQ(pixel(mx + 3, top.y + 3), px::pack(255, 0, 0));
  EXPECT_EQ(pixel(mx, corner.y + 20), plain[size_t(corner.y + 20) * 1280 + size_t(mx)]);
  const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/effects/fixtures/cropbox.png";
  // ZELKO_UPDATE_GOLDEN=1 takes the new picture as the golden one (look at it first).
  if (getenv("ZELKO_UPDATE_GOLDEN")) std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(shown, ReadPngPacked(golden)) << "the box as the golden picture shows it";

  CropBoxClear();
  lrectread(0, 0, 1279, 1023, after.data());
  EXPECT_EQ(before, after);
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_EQ(ReadPngPacked(shot), plain) << "clearing leaves the picture as it was";

  // An invisible box is not drawn, and hiding it erases it.
  CropBoxDraw();
  CropBoxSetVisibility(0);
  CropBoxDraw();
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_EQ(ReadPngPacked(shot), plain);
  EXPECT_EQ(getdrawmode(), NORMALDRAW);
}

}  // namespace
