// The DVE's render state, lights, blending and passes as the graphics layer records them, and
// its pictures drawn off screen: the refine render of a flat plane against front over back,
// an interrupted refine, the final render's passes, jitter, accumulation and quarters, and the
// view clipping that leaves the frame as it is.
#include <cstring>
#include <optional>

#include "channels/chUtils.h"
#include "imgproc/ip_filters.h"
#include "render/render.h"
#include "tests/dve/dve_render_fixture.h"

namespace {

using DveRenderTest = DveRenderFixture;

// The states of a 3D render and of the way back, in order.
TEST_F(DveRenderTest, RenderBeginAndEndSetTheirStatesInOrder) {
  const std::vector<std::string> wanted = {"backbuffer", "frontbuffer", "readsource", "concave", "subpixel",
                                           "zbuffer",    "zfunction",   "wmpack",     "mmode",   "blendfunction",
                                           "afunction",  "shademodel"};
  const std::vector<std::vector<double>> args = {{1}, {0}, {0}, {0}, {1}, {1}, {3}, {double(0xffffffffu)},
                                                 {2}, {1, 0}, {0, 7}, {1}};
  record();
  DveRenderBegin(0);
  stop();
  std::vector<irisgl::GLCall> states;
  for (const auto& c : calls)
    if (std::find(wanted.begin(), wanted.end(), c.name) != wanted.end()) states.push_back(c);
  ASSERT_GE(states.size(), wanted.size());
  for (size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(states[i].name, wanted[i]) << i;
    EXPECT_EQ(states[i].args, args[i]) << wanted[i];
  }
  EXPECT_EQ(getmmode(), MVIEWING);
  EXPECT_EQ(getsm(), GOURAUD);
  EXPECT_EQ(getbuffer(), BCKBUFFER);
  Screencoord l, r, b, t;
  getscrmask(&l, &r, &b, &t);
  EXPECT_EQ(std::vector<int>({l, r, b, t}), std::vector<int>({FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY}))
      << "drawing kept to the frame area";

  record();
  DveRenderEnd();
  stop();
  const std::vector<std::pair<std::string, std::vector<double>>> back = {
      {"concave", {1}}, {"mmode", {0}}, {"subpixel", {0}}, {"blendfunction", {1, 0}}, {"afunction", {0, 7}},
      {"zbuffer", {0}}};
  std::vector<std::pair<std::string, std::vector<double>>> seen;
  for (const auto& c : calls)
    if (seen.size() < back.size() && c.name != "viewport" && c.name != "ortho2" && c.name != "scrmask")
      seen.emplace_back(c.name, c.args);
  EXPECT_EQ(seen, back);
  EXPECT_EQ(getmmode(), MSINGLE);
}

TEST_F(DveRenderTest, LightsMaterialAndModelComeFromTheChannels) {
  ChSetValue(channel("object/material/specular/r"), 50);
  ChSetValue(channel("object/material/specular/shine"), 100);
  ChSetValue(channel("object/material/ambient/b"), 20);
  const auto lmdefs = [&] { return named("lmdef"); };
  // No light enabled: one white light at infinity in slot 0, local viewer off.
  record();
  DveDefineLights();
  stop();
  std::vector<irisgl::GLCall> defs = lmdefs();
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].args, (std::vector<double>{DEFLIGHT, 1, LCOLOR, 1, 1, 1, POSITION, 0, 0, 1, 0, SPOTLIGHT, 0, 0,
                                               SPOTDIRECTION, 0, 0, 0}));
  EXPECT_EQ(defs[1].args, (std::vector<double>{DEFLMODEL, 1, LOCALVIEWER, 0, TWOSIDE, 0}));
  const std::vector<double> material = {DEFMATERIAL, 1,   SPECULAR, 0.5, 1,         1, AMBIENT,
                                        0,           0, 0.2,      SHININESS, 128, ALPHA, 1};
  ASSERT_EQ(defs[2].args.size(), material.size());
  for (size_t i = 0; i < material.size(); ++i) EXPECT_NEAR(defs[2].args[i], material[i], 1e-5) << i;
  std::vector<std::vector<double>> binds;
  for (const auto& c : named("lmbind")) binds.push_back(c.args);
  std::vector<std::vector<double>> wantBinds;
  for (int i = 0; i < 8; ++i) wantBinds.push_back({double(LIGHT0 + i), 0});
  wantBinds.push_back({LIGHT0, 1});
  wantBinds.push_back({LMODEL, 1});
  wantBinds.push_back({MATERIAL, 1});
  EXPECT_EQ(binds, wantBinds);

  // Light 3 with spread 180 lights without a cone; light 5 at 60 degrees with fall-off 50 has
  // the exponent 64; both are local lights and the viewer is local.
  ChSetValue(channel("lights/light3/enable"), 1);
  ChSetValue(channel("lights/light3/color/g"), 50);
  ChSetValue(channel("lights/light5/enable"), 1);
  ChSetValue(channel("lights/light5/direction/spread"), 60);
  ChSetValue(channel("lights/light5/direction/fall_off"), 50);
  ChSetValue(channel("lights/light5/position/x"), 7);
  record();
  DveDefineLights();
  stop();
  defs = lmdefs();
  ASSERT_EQ(defs.size(), 4u);
  const auto property = [](const irisgl::GLCall& c, int code, size_t n) {
    for (size_t i = 2; i < c.args.size(); ++i)
      if (c.args[i] == code) return std::vector<double>(c.args.begin() + long(i) + 1, c.args.begin() + long(i + 1 + n));
    return std::vector<double>{};
  };
  EXPECT_EQ(defs[0].args[1], 3);
  EXPECT_EQ(property(defs[0], SPOTLIGHT, 2), (std::vector<double>{0, 180}));
  EXPECT_EQ(property(defs[0], LCOLOR, 3), (std::vector<double>{1, 0.5, 1}));
  EXPECT_EQ(property(defs[0], POSITION, 4)[3], 1) << "a local light";
  EXPECT_EQ(defs[1].args[1], 5);
  const std::vector<double> spot = property(defs[1], SPOTLIGHT, 2);
  EXPECT_NEAR(spot[0], 64, 1e-4);
  EXPECT_EQ(spot[1], 60);
  EXPECT_EQ(property(defs[1], POSITION, 4), (std::vector<double>{7, 0, 500, 1}));
  EXPECT_EQ(defs[2].args, (std::vector<double>{DEFLMODEL, 1, LOCALVIEWER, 1, TWOSIDE, 0}));
  binds.clear();
  for (const auto& c : named("lmbind")) binds.push_back(c.args);
  EXPECT_EQ(binds[2], (std::vector<double>{LIGHT0 + 2, 3}));
  EXPECT_EQ(binds[4], (std::vector<double>{LIGHT0 + 4, 5}));
  EXPECT_EQ(binds[0], (std::vector<double>{LIGHT0, 0}));

  record();
  DveLightingOff();
  stop();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<double>{MATERIAL, 0}));
}

TEST_F(DveRenderTest, WithNoLightEnabledTheDefaultLightLightsThePicture) {
  // A white picture facing the camera, its colour driving ambient and diffuse: the light at
  // infinity along z lights it whole (its spot values of 0 make no cone at infinity).
  fill32(DveFrontMatte, [](int32_t, int32_t) { return std::array<uint8_t, 4>{255, 255, 255, 255}; });
  pixelForPixel();
  DveLightingMode = 1;
  DveRenderRefine();
  ASSERT_EQ(DveRenderLevel, 2);
  for (int32_t y : {0, FrameHeight / 2, FrameHeight - 1})
    for (int32_t x : {0, FrameWidth / 2, FrameWidth - 1})
      EXPECT_GT(at24(DveResultBuffer, x, y)[1], 150) << x << ", " << y;
}

// Material 1 and lighting model 1 are shared with Action's lit scenes: what a lit 3D text or a
// two-sided scene left in them must not change the lit picture. A 70% transparent material
// would make it translucent; a two-sided model would darken it, the mesh being wound so that
// its lit side is the back of its polygons.
TEST_F(DveRenderTest, TheLitPictureIgnoresWhatActionLeftInMaterialAndModelOne) {
  fill32(DveFrontMatte, [](int32_t, int32_t) { return std::array<uint8_t, 4>{255, 255, 255, 255}; });
  fill24(DveBackBuffer, [](int32_t, int32_t) { return std::array<uint8_t, 3>{0, 0, 0}; });
  pixelForPixel();
  DveLightingMode = 1;
  DveRenderRefine();
  ASSERT_EQ(DveRenderLevel, 2);
  const std::vector<uint8_t> alone(DveResultBuffer, DveResultBuffer + FrameByteSize);
  struct Case {
    const char* left;
    short definition;
    std::vector<float> properties;
  } cases[] = {
      {"a transparent material", DEFMATERIAL,
       {SPECULAR, 0, 0, 0, AMBIENT, 0, 0, 0, DIFFUSE, 1, 0, 0, SHININESS, 0, ALPHA, 0.3f, LMNULL}},
      {"a two-sided model", DEFLMODEL, {LOCALVIEWER, 1, TWOSIDE, 1, LMNULL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    lmdef(c.definition, 1, 0, c.properties.data());
    DveRenderRefine();
    ASSERT_EQ(DveRenderLevel, 2);
    EXPECT_EQ(maxDifference(DveResultBuffer, alone.data()), 0);
  }
}

TEST_F(DveRenderTest, BlendingAndTheDisplacementScaleOfThePasses) {
  struct Blend {
    int32_t mode;
    std::vector<double> factors;
  } blends[] = {{1, {BF_ONE, BF_MSA}}, {0, {BF_SA, BF_MSA}}, {2, {BF_SA, BF_MSA}}};
  for (const Blend& b : blends) {
    DveBlendingMode = b.mode;
    record();
    DveSetBlend();
    stop();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, b.factors) << b.mode;
  }
  struct Scale {
    float z, scale;
  } scales[] = {{0.005f, 0.01f}, {-0.005f, 0.01f}, {-0.5f, -0.5f}, {0.01f, 0.01f}, {-0.01f, -0.01f}, {3, 3}};
  for (const Scale& s : scales) {
    ChSetValue(channel("object/displacement/z"), s.z);
    EXPECT_FLOAT_EQ(DveDisplacementZScale(), s.scale) << s.z;
  }
}

TEST_F(DveRenderTest, TheShadowComesFirstWithoutDepthTestAndNoFrontWithoutFrontOrMatte) {
  scene();
  fill32(DveShadowBuffer, [](int32_t, int32_t) { return std::array<uint8_t, 4>{90, 1, 2, 3}; });
  DveShadowMode = 1;
  const auto passColours = [&] {
    std::vector<uint32_t> shadow, front;
    bool inShadow = true;
    for (const auto& c : calls) {
      if (c.name == "zbuffer") inShadow = c.args[0] == 0;
      if (c.name == "cpack" && c.args[0] != 0xff000000u) (inShadow ? shadow : front).push_back(uint32_t(c.args[0]));
    }
    return std::pair{shadow, front};
  };
  record();
  DveRenderPass(0, 3);
  stop();
  auto [shadow, front] = passColours();
  ASSERT_FALSE(shadow.empty());
  ASSERT_FALSE(front.empty());
  for (uint32_t c : shadow) ASSERT_EQ(c, px::load32(at32(DveShadowBuffer, 0, 0))) << "the shadow pass draws the shadow";
  // Neither front nor matte: only the back and the shadow.
  DveFrontMode = 0, DveMatteMode = 0;
  record();
  DveRenderPass(0, 3);
  stop();
  std::tie(shadow, front) = passColours();
  EXPECT_FALSE(shadow.empty());
  EXPECT_TRUE(front.empty());
}

TEST_F(DveRenderTest, TheRefineRenderOfAFlatPlaneIsFrontOverBack) {
  scene();
  pixelForPixel();
  DveRenderRefine();
  EXPECT_EQ(DveRenderLevel, 2);
  EXPECT_EQ(DveResultIsValid(), 1);
  const std::vector<uint8_t> want = frontOverBack();
  int worst = 0, wx = -1, wy = -1;
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x)
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int(at24(DveResultBuffer, x, y)[k]) - int(at24(const_cast<uint8_t*>(want.data()), x, y)[k]));
        if (d > worst) worst = d, wx = x, wy = y;
      }
  EXPECT_LE(worst, 1) << "at " << wx << ", " << wy;
}

TEST_F(DveRenderTest, AnInterruptedTiledRefineLeavesTheResultAsItWas) {
  scene();
  QuarterScreen quarters;
  pixelForPixel();
  // Uninterrupted, the four quarters make the whole picture.
  DveRenderRefine();
  EXPECT_EQ(DveRenderLevel, 2);
  EXPECT_LE(maxDifference(DveResultBuffer, frontOverBack().data()), 1);

  // A press after two quarters: those were read, the result stays as it was.
  DveInvalidate();
  DveRenderLevel = 1;
  std::memset(DveResultBuffer, 0x5a, size_t(FrameBufferSize));
  const std::vector<uint8_t> before(DveResultBuffer, DveResultBuffer + FrameBufferSize);
  static int reads;
  reads = 0;
  ScriptedPen::beforeRead = [] {
    if (++reads == 2 * (FrameHeight - 1) + 1) ScriptedPen::script.push_back({100, 100, 900});
  };
  record();
  DveRenderRefine();
  stop();
  ScriptedPen::beforeRead = nullptr;
  EXPECT_EQ(count("lrectread"), 2u) << "two quarters were finished";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), DveResultBuffer));
  EXPECT_EQ(DveRenderLevel, 1);
  EXPECT_EQ(DveResultValid, 0);
}

// View clipping only spares drawing: with it on, the frame the processing loop makes (whole, or
// two fields interlaced; whole or in quarters) is the frame made without it, byte for byte.
TEST_F(DveRenderTest, ViewClippingLeavesTheFrameAsItIs) {
  scene();
  pixelForPixel();
  const float z0 = ChGetCurrentValue(channel("camera/position/z"));
  struct Setting {
    const char* name;
    float value;
  };
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    int32_t level, softness;
  } cases[] = {
      // The view's edges inside the picture: field strips cross them.
      {"zoomed in", {{"camera/position/z", 0.5f * z0}}, 1, 1},
      {"zoomed in, a quarter turn", {{"camera/position/z", 0.5f * z0}, {"object/rotate/z", 90}}, 1, 1},
      // One screen pixel three picture pixels wide; the view's right and top edges cross the picture.
      {"minified",
       {{"camera/position/z", 3 * z0},
        {"camera/position/x", -70.5f},
        {"camera/interest/x", -70.5f},
        {"camera/position/y", -52.5f},
        {"camera/interest/y", -52.5f}},
       1,
       1},
      // Tilted, the plane's horizon just beyond the view's top right corner in a jittered sample.
      {"tilted towards the horizon",
       {{"camera/position/x", -27.8021622f},
        {"camera/position/y", -29.0815926f},
        {"camera/position/z", 40.2025375f},
        {"camera/interest/x", -10.9379873f},
        {"camera/interest/y", -1.25264525f},
        {"camera/roll", 10.7509623f},
        {"object/rotate/x", -21.1839714f},
        {"object/rotate/y", 12.1609354f},
        {"object/rotate/z", 70.9822159f},
        {"object/translate/x", 19.889019f},
        {"object/translate/z", -2.96738505f}},
       2,
       10},
  };
  const auto frame = [&](int32_t clipping, bool fields) {
    DveClippingMode = clipping;
    std::vector<uint8_t> out = picture(), second = picture();
    if (fields) {
      DveRenderFrame(1, out.data());
      DveRenderFrame(2, second.data());
      IP_Interlace_Buffer(out.data(), second.data(), out.data(), 24);
    } else {
      DveRenderFrame(3, out.data());
    }
    DveClippingMode = 0;
    return out;
  };
  for (const Case& c : cases) {
    std::vector<float> before;
    for (const Setting& s : c.settings) {
      before.push_back(ChGetCurrentValue(channel(s.name)));
      ChSetValue(channel(s.name), s.value);
    }
    DveAALevelNumeric.Value = c.level;
    DveSoftnessNumeric.Value = c.softness;
    for (bool quartered : {false, true})
      for (bool fields : {false, true}) {
        std::optional<QuarterScreen> quarters;
        if (quartered) quarters.emplace();
        std::vector<uint8_t> unclipped = frame(0, fields), clipped = frame(1, fields);
        int32_t differ = 0, firstX = -1, firstY = -1;
        for (int32_t y = 0; y < FrameHeight; ++y)
          for (int32_t x = 0; x < FrameWidth; ++x)
            if (std::memcmp(at24(unclipped.data(), x, y), at24(clipped.data(), x, y), 3) && !differ++)
              firstX = x, firstY = y;
        EXPECT_EQ(differ, 0) << c.name << (quartered ? ", in quarters" : "") << (fields ? ", fields" : ", frame")
                             << ": first at " << firstX << ", " << firstY;
      }
    for (size_t i = 0; i < c.settings.size(); ++i) ChSetValue(channel(c.settings[i].name), before[i]);
  }
}

class DveFinalRenderTest : public DveRenderTest {
 protected:
  void SetUp() override {
    DveRenderTest::SetUp();
    scene();
    pixelForPixel();
    // A turned picture, so that its edges cross the pixels.
    ChSetValue(channel("object/rotate/z"), 17);
    ChSetValue(channel("object/scale/x"), 80);
    ChSetValue(channel("object/scale/y"), 80);
  }
  // The jitter of each projection window the log holds, in pixels of the frame area.
  std::vector<std::pair<double, double>> jitters() const {
    std::vector<std::pair<double, double>> out;
    const double w = FrameBufferXX - FrameBufferX + 1, h = FrameBufferYY - FrameBufferY + 1;
    for (const auto& c : calls) {
      if (c.name != "window") continue;
      const double l = c.args[0], r = c.args[1], b = c.args[2], t = c.args[3];
      out.emplace_back(-(l + r) / 2 * w / (r - l), -(b + t) / 2 * h / (t - b));
    }
    return out;
  }
  // The frame drawn once with the jitter of sample i of level n, through the public steps.
  std::vector<uint8_t> singlePass(int32_t n, int32_t i) {
    std::vector<uint8_t> out = picture();
    DveComputeAxes();
    DveRenderBegin(0);
    DveSetupOutputCamera(0);
    const float s = float(DveSoftnessNumeric.Value);
    pushmatrix();
    loadmatrix(DveBaseMatrix);
    DveSetPerspective(SubPixelJitter[n - 1][i][0] * s, SubPixelJitter[n - 1][i][1] * s);
    ChCameraSetup(DveCurrentCamera());
    DveObjectTransform();
    DveRenderPass(0, 3);
    popmatrix();
    lrectreadBuffer(out.data(), 0, 24);
    DveRenderEnd();
    return out;
  }
};

TEST_F(DveFinalRenderTest, LevelOneIsOneUnjitteredPass) {
  std::vector<uint8_t> out = picture();
  record();
  DveRenderFrame(3, out.data());
  stop();
  EXPECT_EQ(DveRenderLevel, 3);
  EXPECT_EQ(count("zclear"), 1u) << "one pass";
  EXPECT_EQ(count("acbuf"), 0u);
  for (const auto& [x, y] : jitters()) {
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
  }
  EXPECT_LE(maxDifference(out.data(), singlePass(1, 0).data()), 0);
}

TEST_F(DveFinalRenderTest, LevelTwoJittersByTheTableTimesTheSoftness) {
  DveAALevelNumeric.Value = 2;
  for (int32_t softness : {1, 3}) {
    DveSoftnessNumeric.Value = softness;
    std::vector<uint8_t> out = picture();
    record();
    DveRenderFrame(3, out.data());
    stop();
    EXPECT_EQ(count("zclear"), 4u);
    const auto j = jitters();
    ASSERT_EQ(j.size(), 5u) << "the output camera, then the four samples";
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(j[size_t(i) + 1].first, SubPixelJitter1[i][0] * softness, 1e-3) << softness << " " << i;
      EXPECT_NEAR(j[size_t(i) + 1].second, SubPixelJitter1[i][1] * softness, 1e-3) << softness << " " << i;
      // The stored table: near (+-0.25, +-0.25) in drawing order.
      EXPECT_NEAR(SubPixelJitter1[i][0], i % 2 ? 0.25 : -0.25, 0.13);
      EXPECT_NEAR(SubPixelJitter1[i][1], i < 2 ? 0.25 : -0.25, 0.13);
    }
  }
}

TEST_F(DveFinalRenderTest, LevelFourIsTheMeanOfItsSixteenPassesInBothAccumulators) {
  DveAALevelNumeric.Value = 4;
  std::vector<uint8_t> software = picture(), hardware = picture();
  DveRenderFrame(3, software.data());
  std::vector<int32_t> sum(size_t(FrameByteSize), 0);
  for (int32_t i = 0; i < 16; ++i) {
    const std::vector<uint8_t> one = singlePass(4, i);
    for (int32_t k = 0; k < FrameByteSize; ++k) sum[size_t(k)] += one[size_t(k)];
  }
  int worst = 0, edges = 0;
  for (int32_t k = 0; k < FrameByteSize; ++k) {
    worst = std::max(worst, std::abs(int(software[size_t(k)]) - sum[size_t(k)] / 16));
    edges += sum[size_t(k)] % 16 != 0;
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(edges, 100) << "the passes differ along the edges";
  GraphicsAcbuf = 1;
  record();
  DveRenderFrame(3, hardware.data());
  stop();
  EXPECT_EQ(count("acbuf"), 18u) << "clear, 16 accumulations, return";
  EXPECT_LE(maxDifference(software.data(), hardware.data()), 1);
}

TEST_F(DveFinalRenderTest, AFrameInQuartersKeepsEveryRowAndColumn) {
  // A grid of one-pixel lines, opaque, over black; the seams of the quarters fall on lines and
  // between them.
  DveBackMode = 0;
  ChSetValue(channel("object/rotate/z"), 0);
  ChSetValue(channel("object/scale/x"), 100);
  ChSetValue(channel("object/scale/y"), 100);
  fill32(DveFrontMatte, [](int32_t x, int32_t y) {
    const uint8_t v = x % 3 == 0 || y % 4 == 0 ? 255 : uint8_t(40 + x + y);
    return std::array<uint8_t, 4>{255, v, uint8_t(v / 2), uint8_t(255 - v)};
  });
  std::vector<uint8_t> want = picture();
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) std::memcpy(at24(want.data(), x, y), at32(DveFrontMatte, x, y) + 1, 3);
  // Whole and in quarters, level 1 shows the grid as it is; level 2 softens it the same way.
  for (int32_t level : {1, 2}) {
    DveAALevelNumeric.Value = level;
    for (int32_t hardware : {0, 1}) {
      GraphicsAcbuf = hardware;
      std::vector<uint8_t> whole = picture(), quartered = picture();
      DveRenderFrame(3, whole.data());
      {
        QuarterScreen quarters;
        DveRenderFrame(3, quartered.data());
      }
      if (level == 1) {
        EXPECT_LE(maxDifference(whole.data(), want.data()), 1) << "hardware " << hardware;
      }
      int worst = 0, wx = 0, wy = 0;
      for (int32_t y = 0; y < FrameHeight; ++y)
        for (int32_t x = 0; x < FrameWidth; ++x)
          for (int k = 0; k < 3; ++k) {
            const int d = std::abs(int(at24(quartered.data(), x, y)[k]) - int(at24(whole.data(), x, y)[k]));
            if (d > worst) worst = d, wx = x, wy = y;
          }
      EXPECT_LE(worst, 1) << "level " << level << " hardware " << hardware << " at " << wx << ", " << wy;
    }
  }
}

}  // namespace
