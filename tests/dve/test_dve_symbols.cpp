// The DVE viewer's keys, the value drag by drag codes and partners, and the light symbols as
// the graphics layer's call log records them.
#include <cmath>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/internal.h"
#include "shell/keyboard.h"
#include "shell/viewer.h"
#include "tests/dve/dve_fixture.h"

namespace {

class DveSymbolsTest : public DveFixture {
 protected:
  // The log, the Alt state and the current channel are all global, so they are cleared before the
  // base cleanup and do not leak into the next test.
  void TearDown() override {
    irisgl::setCallLog(nullptr);
    hold(false);
    DveCurrentChannel = nullptr;
    DveFixture::TearDown();
  }
  // Presses at (x, y) (read as the menu reads the press that calls the viewer), moves by each
  // step, then lets go.
  static void drag(int16_t x, int16_t y, std::initializer_list<std::pair<int16_t, int16_t>> steps) {
    // The press is queued and read at once, so the viewer's own loop starts with the moves. Steps
    // add up: from (100, 100), {5, 0} and {3, 2} give (105, 100) and then (108, 102).
    pen({{x, y, 900}});
    PointerRead();
    for (auto [dx, dy] : steps) pen({{int16_t(x += dx), int16_t(y += dy), 900}});
  }
  // Alt held or let go, as the keyboard's button state.
  static void hold(bool alt) {
    irisgl::detail::pushEvent(LEFTALTKEY, alt ? 1 : 0);
    // Emptying the queue drops the key event itself, so a later reader of the queue does not meet
    // it, while the button state stays as set.
    qreset();
  }
  // The log points at a local vector, so it is detached before the vector is handed back. Calls
  // made outside draw() are not recorded.
  std::vector<irisgl::GLCall> record(void (*draw)()) {
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    draw();
    irisgl::setCallLog(nullptr);
    return calls;
  }
  static size_t count(const std::vector<irisgl::GLCall>& calls, const char* name) {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
};

TEST_F(DveSymbolsTest, OnlyTheFunctionKeysOneToFourChangeTheView) {
  const struct {
    int16_t key;
    // Each case starts from mode 4, which none of the four keys selects, so an ignored key shows
    // up as an unchanged 4. F5KEY and F1KEY - 1 test both ends of the accepted range.
    int32_t mode;
  } cases[] = {{F5KEY, 4},     {LEFTARROWKEY, 4}, {RIGHTARROWKEY, 4}, {UPARROWKEY, 4}, {DOWNARROWKEY, 4},
               {F1KEY - 1, 4}, {F1KEY, 0},        {F2KEY, 1},         {F3KEY, 2},      {F4KEY, 3}};
  for (const auto& k : cases) {
    DveDisplayMode = 4;
    DveKeyboard(k.key);
    EXPECT_EQ(DveDisplayMode, k.mode) << "key " << k.key;
  }
}

TEST_F(DveSymbolsTest, InTheFrontViewOnlyTheCropIsDragged) {
  DveDisplayMode = 0;
  DveAutoKeyMode = 0;
  DveCurrentChannel = channel("object/translate/x");
  drag(100, 100, {{5, 0}, {3, 2}});
  // A channel that cannot be dragged in this view still has its pen samples read to the end.
  // Otherwise the rest of the stroke would be left for the next reader, which the empty script
  // rules out.
  DvePointerControl();
  EXPECT_FLOAT_EQ(ChGetCurrentValue(channel("object/translate/x")), 0) << "waits for the release";
  EXPECT_TRUE(ScriptedPen::script.empty());

  ChSetValue(channel("object/crop/left"), 10);
  ChSetValue(channel("object/crop/bottom"), 10);
  DveCurrentChannel = channel("object/crop/left");
  // The steps add up to dx 8 and dy 6, and in this view a pixel counts as one unit: left goes from
  // 10 to 18, bottom from 10 to 16.
  drag(100, 100, {{5, 0}, {3, 2}, {0, 4}});
  DvePointerControl();
  EXPECT_FLOAT_EQ(ChGetCurrentValue(channel("object/crop/left")), 18) << "left follows dx";
  EXPECT_FLOAT_EQ(ChGetCurrentValue(channel("object/crop/bottom")), 16) << "its partner bottom follows dy";
  EXPECT_EQ(keys("object/crop/left"), 0) << "auto key off";

  // Here the stroke has no dx, so the partner right does not move, yet it gets a key together with
  // top. That keeps the pair keyed at the same time.
  DveAutoKeyMode = 1;
  DveCurrentChannel = channel("object/crop/top");
  ChSetValue(channel("object/crop/top"), 20);
  drag(100, 100, {{0, 3}});
  DvePointerControl();
  EXPECT_FLOAT_EQ(ChGetCurrentValue(channel("object/crop/top")), 23);
  EXPECT_EQ(keys("object/crop/top"), 1);
  EXPECT_EQ(keys("object/crop/right"), 1) << "the partner is keyed too";
}

TEST_F(DveSymbolsTest, ScalesFollowTheirPartnersUnderAlt) {
  DveDisplayMode = 3;
  DveAutoKeyMode = 0;
  ChannelStruct* x = channel("object/scale/x");
  ChannelStruct* y = channel("object/scale/y");
  struct Case {
    float x, y;
    // 4 stands for Alt held, anything else for Alt up. The state is set afresh for each case, so
    // one case cannot pass it on to the next.
    int32_t keys;
    float expectX, expectY;
  } cases[] = {
      // y ('p') with x as partner: under Alt y moves by dx * y / x and x by dx.
      {100, 50, 4, 104, 52},
      // a partner of 0 leaves dx alone.
      {0, 50, 4, 4, 54},
      // without Alt y follows dy, x follows dx.
      {100, 50, 0, 104, 53},
  };
  for (const Case& k : cases) {
    ChSetValue(x, k.x);
    ChSetValue(y, k.y);
    hold(k.keys == 4);
    DveCurrentChannel = y;
    // In the first case y becomes 50 + 4 * 50 / 100 = 52 and x 104, which keeps their ratio of 1
    // to 2. With x at 0 that ratio would divide by zero, so y takes the plain 4 and ends at 54.
    drag(200, 200, {{8, 6}});  // a step of 0.5: dx 4, dy 3
    DvePointerControl();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(y), k.expectY) << "x " << k.x << " keys " << k.keys;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(x), k.expectX) << "x " << k.x << " keys " << k.keys;
  }
}

TEST_F(DveSymbolsTest, LightsShowSphereRaysAndOnlyANarrowCone) {
  ChSetValue(channel("lights/light3/enable"), 1);
  ChSetValue(channel("lights/light3/position/x"), 10);
  ChSetValue(channel("lights/light3/color/r"), 100);
  ChSetValue(channel("lights/light3/color/g"), 50);
  ChSetValue(channel("lights/light3/color/b"), 0);
  struct Case {
    float spread;
    float dx, dy, dz;
    size_t lines;
  } cases[] = {{180, 0, 0, -10, 10}, {60, 0, 0, 0, 10}, {60, 0, 0, -10, 10 + 1 + 6}, {90, 1, 2, 3, 17}};
  for (const Case& k : cases) {
    ChSetValue(channel("lights/light3/direction/spread"), k.spread);
    ChSetValue(channel("lights/light3/direction/x"), k.dx);
    ChSetValue(channel("lights/light3/direction/y"), k.dy);
    ChSetValue(channel("lights/light3/direction/z"), k.dz);
    const auto calls = record(DveDrawLights);
    // Disabled lights load their names as well, so a light's name does not depend on which others
    // are switched on.
    EXPECT_EQ(count(calls, "loadname"), 8u) << "every light takes its name";
    EXPECT_EQ(count(calls, "sphdraw"), 1u) << "only the enabled light draws";
    EXPECT_EQ(count(calls, "bgnline"), k.lines) << "spread " << k.spread << " direction " << k.dz;
    EXPECT_EQ(count(calls, "bgnclosedline") + count(calls, "bgnpolygon") > 0, k.lines > 10)
        << "the cone's circle, spread " << k.spread;
    for (const auto& c : calls) {
      if (c.name == "sphdraw") {
        // The sphere is drawn around the origin with radius 8. The light's x of 10 does not appear
        // in the arguments, so the position has to come from the transformation.
        EXPECT_EQ(c.args, (std::vector<double>{0, 0, 0, 8}));
      }
    }
    bool coloured = false;
    // cpack packs alpha, blue, green and red from the high byte down. Red 100 percent gives FF,
    // green 50 percent gives 127.5 cut to 7F, and blue 0 gives 00.
    for (const auto& c : calls) coloured |= c.name == "cpack" && uint32_t(c.args.at(0)) == 0xFF007FFFu;
    EXPECT_TRUE(coloured) << "the sphere in the light's colour";
  }
}

TEST_F(DveSymbolsTest, TheCropBoxIsOutlinedAtItsCorners) {
  ChSetValue(channel("object/crop/left"), 4);
  ChSetValue(channel("object/crop/bottom"), 6);
  ChSetValue(channel("object/crop/right"), 50);
  ChSetValue(channel("object/crop/top"), 40);
  int16_t x0, y0, x1, y1;
  // The expected corners go through the same image-to-window mapping as the drawing, so the test
  // holds for whatever zoom and pan are set. Comparing the whole list also demands exactly one
  // rectangle, left bottom corner first.
  ViewingImageToWindow(4, 6, &x0, &y0);
  ViewingImageToWindow(50, 40, &x1, &y1);
  const auto calls = record(DveDrawCropBox);
  std::vector<std::vector<double>> rects;
  for (const auto& c : calls) {
    if (c.name == "rect") rects.push_back(c.args);
  }
  EXPECT_EQ(rects, (std::vector<std::vector<double>>{{double(x0), double(y0), double(x1), double(y1)}}));
  bool red = false;
  for (const auto& c : calls) red |= c.name == "cpack" && uint32_t(c.args.at(0)) == 0xffu;
  EXPECT_TRUE(red);
}

TEST_F(DveSymbolsTest, TheAxisSymbolHasThreeArrows) {
  const auto calls = record(DveDrawAxes);
  EXPECT_EQ(count(calls, "bgnline"), 6u);
  std::vector<uint32_t> colours;
  for (const auto& c : calls)
    if (c.name == "cpack") colours.push_back(uint32_t(c.args.at(0)));
  // Red, green and blue in cpack's byte order. The comparison fixes their sequence and allows no
  // further colour change.
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xff0000ffu, 0xff00ff00u, 0xffff0000u}));
}

}  // namespace
