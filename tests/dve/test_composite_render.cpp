// The state the composite hands its render context, its drawing modes, the result's validity
// and the idle-time full render's choice of context.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "tests/dve/composite_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

class CompositeRenderTest : public CompositeFixture {};

TEST_F(CompositeRenderTest, TheContextReceivesTheChannelsScaledAndRounded) {
  struct Set {
    const char* name;
    float value;
  } sets[] = {
      {"object/translate/x", 12.5f}, {"object/translate/y", -3},     {"object/rotate", 30},
      {"object/scale/x", 100},       {"object/scale/y", 250},        {"object/offset/x", 4},
      {"object/offset/y", 5},        {"object/shear/x", 50},         {"object/shear/y", -20},
      {"object/transparency", 40},   {"object/blur", 2.5f},          {"object/shadow/transparency", 60},
      {"object/shadow/softness", 2.4f}, {"object/shadow/color/r", 100}, {"object/shadow/color/g", 50},
      {"object/shadow/color/b", 20}, {"object/shadow/translate/x", 7}, {"object/shadow/translate/y", 8},
      {"object/shadow/rotate", 9},   {"object/shadow/scale/x", 50},  {"object/shadow/scale/y", 100},
      {"object/shadow/shear/x", 10}, {"object/shadow/shear/y", 0},   {"object/crop/softness", 3.5f},
      {"object/crop/left", 1.4f},    {"object/crop/bottom", 2.5f},   {"object/crop/right", 40.49f},
      {"object/crop/top", 30.5f},
  };
  for (const Set& s : sets) ChSetValue(channel(s.name), s.value);
  CompEdgeMode = 1, CompBlendingMode = 2, CompClippingMode = 0;
  CompAALevelNumeric.Value = 3, CompSoftnessNumeric.Value = 7, CompQuickResolutionNumeric.Value = 20;
  CompApplyRenderState();
  const RenderContext& c = *CompositeRender;
  EXPECT_FLOAT_EQ(c.parentX, 0);
  EXPECT_FLOAT_EQ(c.parentRotation, 0);
  EXPECT_FLOAT_EQ(c.parentScaleX, 1);
  EXPECT_FLOAT_EQ(c.parentScaleY, 1);
  EXPECT_EQ(c.wireframe, 0);
  EXPECT_EQ(c.blendMode, 2);
  EXPECT_FLOAT_EQ(c.translateX, 12.5f);
  EXPECT_FLOAT_EQ(c.translateY, -3);
  EXPECT_FLOAT_EQ(c.rotation, 30);
  EXPECT_FLOAT_EQ(c.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(c.scaleY, 2.5f);
  EXPECT_FLOAT_EQ(c.axisOffsetX, 4);
  EXPECT_FLOAT_EQ(c.shearX, 0.5f);
  EXPECT_FLOAT_EQ(c.shearY, -0.2f);
  EXPECT_FLOAT_EQ(c.transparency, 40);
  EXPECT_EQ(c.blur, 3);
  EXPECT_FLOAT_EQ(c.shadowTransparency, 60);
  EXPECT_EQ(c.shadowSoftness, 2);
  EXPECT_EQ(c.shadowRed, 255);
  EXPECT_EQ(c.shadowGreen, 127);
  EXPECT_EQ(c.shadowBlue, 51);
  EXPECT_FLOAT_EQ(c.shadowTranslateX, 7);
  EXPECT_FLOAT_EQ(c.shadowRotation, 9);
  EXPECT_FLOAT_EQ(c.shadowScaleX, 0.5f);
  EXPECT_FLOAT_EQ(c.shadowScaleY, 1.0f);
  EXPECT_FLOAT_EQ(c.shadowShearX, 0.1f);
  EXPECT_EQ(c.cropMode, 1);
  EXPECT_EQ(c.cropSoftness, 4);
  EXPECT_EQ(c.cropX0, 1);
  EXPECT_EQ(c.cropY0, 3);
  EXPECT_EQ(c.cropX1, 40);
  EXPECT_EQ(c.cropY1, 31);
  EXPECT_EQ(c.aaLevel, 3);
  EXPECT_FLOAT_EQ(c.aaSoftness, 7);
  EXPECT_EQ(c.resolution, 20);
  EXPECT_EQ(c.boundsClip, 0);
  EXPECT_EQ(c.camera, &CompCamera);
}

// A leaf's value beyond its range (as an unclipped leaf holds it) is drawn through every
// conversion to a whole number without overflow: the layer and shadow alphas, the blur and
// crop rounding, the camera's roll and a degenerate camera's bounds. Where the conversion holds
// the value to an end, the drawing is compared with that of a value already at that end.
TEST_F(CompositeRenderTest, ValuesBeyondTheRangeConvertWithoutOverflow) {
  const float none = NAN;
  struct Case {
    const char* name;
    float value;
    int32_t shadow, renderType;
    float same;  // the value that draws the same, NaN for none
  } cases[] = {
      {"object/transparency", 1e30f, 0, 1, 100},
      {"object/transparency", -1e30f, 0, 1, 0},
      {"object/shadow/transparency", 20000, 1, 1, 100},
      {"object/shadow/transparency", -1e30f, 1, 0, 0},
      {"object/blur", 1e30f, 0, 1, 32767},
      {"object/blur", 40000, 0, 1, 32767},
      {"object/crop/left", 1e30f, 0, 1, 1000},
      {"object/crop/top", -1e30f, 0, 0, -1000},
      {"camera/roll", 3e8f, 0, 1, none},
      {"camera/roll", -1e30f, 0, 0, none},
      {"camera/zoom", 1e-38f, 0, 0, none},
  };
  enterWith(2, 2, 2);
  RenderContext* c = CompositeRender;
  // The alphas the drawing sends, the shadow picture and the rounded fields.
  struct Drawn {
    std::vector<double> colours;
    std::vector<uint8_t> shadow;
    int16_t blur, crop[4];
    bool operator==(const Drawn&) const = default;
  };
  auto draw = [&](const Case& k, float value) {
    CompShadowMode = k.shadow;
    CompSetRenderModes();
    c->renderType = k.renderType;
    channel(k.name)->value = value;
    RenderTouchFront(c);
    RenderTouchMatte(c);
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    if (k.renderType == 1) CompQuickRender();
    else CompFullRender();
    irisgl::setCallLog(nullptr);
    Drawn d{{}, {}, c->blur, {c->cropX0, c->cropY0, c->cropX1, c->cropY1}};
    for (const auto& call : calls)
      if (call.name == "cpack") d.colours.push_back(call.args[0]);
    if (k.shadow && c->shadowImage) d.shadow.assign(c->shadowImage, c->shadowImage + FrameBufferSize);
    return d;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << " " << k.value);
    const Drawn beyond = draw(k, k.value);
    EXPECT_GE(beyond.blur, 0);
    if (!std::isnan(k.same)) {
      const Drawn inRange = draw(k, k.same);
      EXPECT_TRUE(beyond == inRange);
    }
    ChResetToDefault(CeGetChannel(CompEditor));
  }
}

TEST_F(CompositeRenderTest, TheDrawingModesFollowTheInputModes) {
  struct Case {
    int32_t front, back, matte, shadow;
    int32_t frontOn, backOn, matteOn, invert;
  } cases[] = {
      {1, 1, 1, 0, 1, 1, 1, 0},
      {0, 2, 2, 1, 0, 1, 1, 1},
      {2, 0, 0, 0, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.front * 100 + k.back * 10 + k.matte);
    CompFrontMode = k.front, CompBackMode = k.back, CompMatteMode = k.matte, CompShadowMode = k.shadow;
    CompSetRenderModes();
    EXPECT_EQ(CompositeRender->frontOn, k.frontOn);
    EXPECT_EQ(CompositeRender->backOn, k.backOn);
    EXPECT_EQ(CompositeRender->matteOn, k.matteOn);
    EXPECT_EQ(CompositeRender->matteInvert, k.invert);
    EXPECT_EQ(CompositeRender->shadowMode, k.shadow);
  }
}

TEST_F(CompositeRenderTest, TheResultStaysValidUntilAChannelTrulyChanges) {
  ChannelStruct* rotate = channel("object/rotate");
  EXPECT_EQ(CompResultIsValid(), 0);
  CompSaveRenderValues();
  EXPECT_EQ(CompResultSaved, 1);
  EXPECT_EQ(CompResultIsValid(), 1);
  ChSetValue(rotate, 10);
  ChSetValue(rotate, 0);
  EXPECT_EQ(CompResultIsValid(), 1);
  ChSetValue(channel("trackers/tracker2/y"), 1);
  EXPECT_EQ(CompResultIsValid(), 0);
  // Once found stale it stays stale, even when the value goes back.
  ChSetValue(channel("trackers/tracker2/y"), 0);
  EXPECT_EQ(CompResultIsValid(), 0);
  CompSaveRenderValues();
  CompInvalidate();
  EXPECT_EQ(CompResultIsValid(), 0);

  // Entering forgets the saved values: only defaults compare equal.
  enterWith(3, 3, 3);
  EXPECT_EQ(CompResultSaved, 0);
  ChSetValue(rotate, 10);
  CompSaveRenderValues();
  ChSetValue(rotate, 0);
  EXPECT_EQ(CompResultIsValid(), 0);
}

TEST_F(CompositeRenderTest, TheFullRenderRunsOnlyWhileActiveOnASoftwareContext) {
  enterWith(2, 2, 2);
  std::memset(CompResultBuffer, 0x5a, size_t(FrameByteSize));
  CompRenderLevel = 1;
  CompositeRender->renderType = 1;
  CompFullRender();
  EXPECT_EQ(CompRenderLevel, 1);
  EXPECT_EQ(CompResultSaved, 0);
  EXPECT_EQ(CompResultBuffer[0], 0x5a);
  CompositeRender->renderType = 0;
  CompEnd();
  CompFullRender();
  EXPECT_EQ(CompRenderLevel, 1);
  EXPECT_EQ(CompResultSaved, 0);
}

}  // namespace
