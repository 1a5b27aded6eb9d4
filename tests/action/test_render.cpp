// Action's final render and viewer: the anti-aliasing samples, the motion-blur sub-frames and
// matrices, the tiles, the passes and weights of both accumulations, the pictures they read
// back, the fields, the node flags set before drawing, interrupts and the show modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

#include "action/render.h"
#include "imgproc/ip_filters.h"
#include "scene/coAxis.h"
#include "scene/coDatabase.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "shell/viewer.h"
#include "tests/action/render_fixture.h"

namespace {

using ActionRenderTest = ActionRenderFixture;

// The frame shown in quarters on a frame area of half its size; put back at the end.
struct QuarterArea {
  int32_t tiles = Tiles;
  int16_t x = FrameBufferX, y = FrameBufferY, xx = FrameBufferXX, yy = FrameBufferYY, cx = FrameBufferCX,
          cy = FrameBufferCY, w = FrameBufferWidth, h = FrameBufferHeight;
  QuarterArea() {
    Tiles = 2;
    FrameBufferWidth = int16_t(FrameWidth / 2), FrameBufferHeight = int16_t(FrameHeight / 2);
    FrameBufferX = 300, FrameBufferY = 220;
    FrameBufferXX = int16_t(FrameBufferX + FrameBufferWidth - 1);
    FrameBufferYY = int16_t(FrameBufferY + FrameBufferHeight - 1);
    FrameBufferCX = int16_t(FrameBufferX + FrameWidth / 4), FrameBufferCY = int16_t(FrameBufferY + FrameHeight / 4);
    TileInit();
  }
  ~QuarterArea() {
    Tiles = tiles;
    FrameBufferX = x, FrameBufferY = y, FrameBufferXX = xx, FrameBufferYY = yy, FrameBufferCX = cx,
    FrameBufferCY = cy, FrameBufferWidth = w, FrameBufferHeight = h;
    TileInit();
  }
  QuarterArea(const QuarterArea&) = delete;
  QuarterArea& operator=(const QuarterArea&) = delete;
};

TEST_F(ActionRenderTest, SampleCountsAndJitterFollowTheLevelAndSoftness) {
  struct Case {
    int32_t level;
    float softness;
    int32_t count, sample;
    float dx, dy;
  };
  const Case cases[] = {
      {0, 5.0f, 1, 0, 0.0f, 0.0f},      // one sample: softness has no effect
      {1, 2.0f, 2, 0, -0.5f, -0.5f},    {1, 2.0f, 2, 1, 0.5f, 0.5f},
      {2, 1.0f, 4, 1, 0.4f, -0.3f},     {3, 1.0f, 6, 5, -0.298f, -0.298f},
      {4, 2.0f, 8, 7, 0.75f, 0.9f},     {5, 1.0f, 12, 5, -0.4167f, -0.375f},
      {6, 1.0f, 16, 15, 0.35f, 0.43f},
      {9, 3.0f, 1, 0, 0.0f, 0.0f},      // a level read from a setup beyond the table: one sample
      {-1, 3.0f, 1, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " sample " << c.sample);
    ActionCurrentSettings.AntiAliasingLevel = c.level;
    ActionSoftnessNumeric.FloatValue = c.softness;
    EXPECT_EQ(ActionAntiAliasSampleCount(), c.count);
    float dx = 9.0f, dy = 9.0f;
    ActionAntiAliasSampleOffset(c.sample, &dx, &dy);
    EXPECT_NEAR(dx, c.dx, 1e-4);
    EXPECT_NEAR(dy, c.dy, 1e-4);
  }
  // A sample beyond the count is reported and gives no offset.
  ActionCurrentSettings.AntiAliasingLevel = 2;
  testing::internal::CaptureStdout();
  float dx = 7.0f, dy = 8.0f;
  ActionAntiAliasSampleOffset(4, &dx, &dy);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Sample 4 Not Available\n");
  EXPECT_EQ(dx, 7.0f);
  EXPECT_EQ(dy, 8.0f);
}

TEST_F(ActionRenderTest, SubFramesEndAtTheFrameAndNeverGoBelowZero) {
  struct Case {
    float shutter;
    int32_t samples;
    float t;
    std::vector<float> times;
  };
  const Case cases[] = {
      {1.0f, 5, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
      {1.0f, 5, 0.5f, {0.0f, 0.0f, 0.1f, 0.3f, 0.5f}},
      {2.0f, 2, 7.0f, {6.0f, 7.0f}},
      // A sample count of 0 from a setup file renders the frame itself once.
      {1.0f, 0, 3.0f, {3.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shutter " << c.shutter << " samples " << c.samples << " at " << c.t);
    ActionMotionBlurShutterNumeric.FloatValue = c.shutter;
    ActionMotionBlurStepNumeric.Value = c.samples;
    ASSERT_EQ(ActionMotionSubFrames(), int32_t(c.times.size()));
    for (int32_t k = 1; k <= ActionMotionSubFrames(); ++k)
      EXPECT_NEAR(ActionMotionSubFrame(c.t, k), c.times[size_t(k - 1)], 1e-5) << "sub-frame " << k;
  }
}

TEST_F(ActionRenderTest, TilesCoverTheFrameInQuarters) {
  QuarterArea quarters;  // frame 64 x 48 on an area of 32 x 24 at (300, 220)
  struct Case {
    int32_t tile;
    int16_t left, right, bottom, top;
  };
  const Case cases[] = {{0, 300, 331, 220, 243}, {2, 300, 331, 220, 243}, {3, 300, 363, 220, 267},
                        {4, 268, 331, 220, 267}, {5, 300, 363, 196, 243}, {6, 268, 331, 196, 243}};
  for (const Case& c : cases) {
    int16_t l = 0, r = 0, b = 0, t = 0;
    ASSERT_EQ(ActionTileBounds(c.tile, &l, &r, &b, &t), 1) << c.tile;
    EXPECT_EQ(std::vector<int16_t>({l, r, b, t}), std::vector<int16_t>({c.left, c.right, c.bottom, c.top}))
        << "tile " << c.tile;
  }
  int16_t l = 1, r = 2, b = 3, t = 4;
  EXPECT_EQ(ActionTileBounds(1, &l, &r, &b, &t), 0);
  EXPECT_EQ(std::vector<int16_t>({l, r, b, t}), std::vector<int16_t>({1, 2, 3, 4})) << "tile 1 leaves the viewport";
}

// Level 6 with motion blur of 5 sub-frames: 80 drawings each weighing 1/80, in the graphics
// accumulation buffer when there is one and in the software one otherwise; the line test
// draws once.
TEST_F(ActionRenderTest, AntiAliasingTimesMotionBlurPassesWeighOneOverTheirCount) {
  ActionCurrentSettings.AntiAliasingLevel = 6;
  ActionCurrentSettings.MotionBlurMode = 1;
  ActionMotionBlurStepNumeric.Value = 5;
  ActionFrameNumeric.Value = 3;
  struct Case {
    int32_t hardware, quality;
    size_t accumulations, reads;
  };
  const Case cases[] = {{1, 0, 80, 1}, {0, 0, 0, 80}, {1, 1, 0, 1}, {0, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hardware " << c.hardware << " quality " << c.quality);
    GraphicsAcbuf = c.hardware;
    ActionSetTime(3.0f, 1);
    Record();
    ASSERT_EQ(ActionRenderFrame(result.data(), c.quality, -1, 0), 1);
    irisgl::setCallLog(nullptr);
    size_t accumulations = 0;
    std::vector<double> returned;
    for (const auto& call : Named("acbuf")) {
      if (call.args[0] == AC_ACCUMULATE) ++accumulations;
      if (call.args[0] == AC_RETURN) returned.push_back(call.args[1]);
    }
    EXPECT_EQ(accumulations, c.accumulations);
    if (c.accumulations) {
      ASSERT_EQ(returned.size(), 1u);
      EXPECT_NEAR(returned[0], 1.0 / 80, 1e-7);
    }
    EXPECT_EQ(Named("lrectread").size(), c.reads);
    EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), 3.0f) << "the last sub-frame is the frame itself";
    EXPECT_EQ(ResultFrame(), BackFrame()) << "a still back comes through every pass unchanged";
  }
}

// Whatever the path, a scene with nothing in front of the back gives the back byte for byte:
// one pass, hardware or software accumulation, motion blur, the quarters of a tiled frame and
// the two fields interlaced.
TEST_F(ActionRenderTest, TheBackComesThroughEveryRenderPathUnchanged) {
  struct Case {
    const char* name;
    int32_t level, motion, hardware, fields, tiles, samples = 3;
  };
  // 41 and 47 samples: counts whose reciprocal as a float is below the exact one.
  const Case cases[] = {
      {"one pass", 0, 0, 0, 0, 0},          {"hardware samples", 2, 0, 1, 0, 0},
      {"software samples", 2, 0, 0, 0, 0},  {"software motion blur", 0, 1, 0, 0, 0},
      {"hardware quarters", 1, 0, 1, 0, 1}, {"software quarters with blur", 1, 1, 0, 0, 1},
      {"fields", 0, 0, 0, 1, 0},            {"software blur of 41", 0, 1, 0, 0, 0, 41},
      {"software samples and blur of 47", 1, 1, 0, 0, 0, 47},
      {"software quarters with blur of 41", 0, 1, 0, 0, 1, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<QuarterArea> quarters;
    if (c.tiles) quarters.emplace();
    ActionCurrentSettings.AntiAliasingLevel = c.level;
    ActionCurrentSettings.MotionBlurMode = c.motion;
    ActionMotionBlurStepNumeric.Value = c.samples;
    ActionCurrentSettings.FieldRenderingMode = c.fields;
    GraphicsAcbuf = c.hardware;
    ActionFrameNumeric.Value = 2;
    ActionSetTime(2.0f, 1);
    std::fill(result.begin(), result.end(), uint8_t(0x55));
    ASSERT_EQ(ActionRenderResult(0, 0), 1);
    EXPECT_EQ(ResultFrame(), BackFrame());
    EXPECT_EQ(ActionResultKind, 2);
    // Fields leave the time on the second field until the caller sets it back.
    EXPECT_EQ(CoEditorGetCurrentFrame(ActionEditor), c.fields ? 2.5f : 2.0f);
  }
}

TEST_F(ActionRenderTest, AnInterruptStopsACheckedRenderOnly) {
  ActionCurrentSettings.AntiAliasingLevel = 3;
  for (const int32_t hardware : {1, 0}) {
    SCOPED_TRACE(hardware ? "hardware" : "software");
    GraphicsAcbuf = hardware;
    ActionPen::interruptNow = [] { return true; };
    ActionPen::interruptAsks = 0;
    Record();
    EXPECT_EQ(ActionRenderFrame(result.data(), 0, -1, 1), 0);
    irisgl::setCallLog(nullptr);
    EXPECT_EQ(ActionPen::interruptAsks, 1) << "the render stops after its first sample";
    if (hardware) {
      const auto returns = Named("acbuf");
      ASSERT_FALSE(returns.empty());
      EXPECT_NEAR(returns.back().args[1], 1.0 / 6, 1e-7) << "the full count still divides the partial sum";
    }
    ActionPen::interruptAsks = 0;
    EXPECT_EQ(ActionRenderFrame(result.data(), 0, -1, 0), 1) << "unchecked";
    EXPECT_EQ(ActionPen::interruptAsks, 0);
  }
}

// A surface is carried by the first childless axis among its parent's children, from the
// axis at the frame to the axis at the sub-frame.
TEST_F(ActionRenderTest, MotionMatricesComeFromTheSurfacesSiblingAxis) {
  CoDatabase* scene = Scene();
  CoNode* group = CoAxisAllocate(scene, "group");
  CoNode* moving = CoSurfaceAllocate(scene, "moving");
  CoNode* mover = CoAxisAllocate(scene, "mover");
  ASSERT_EQ(CoNodeAddChild(group, moving), 1);
  ASSERT_EQ(CoNodeAddChild(group, mover), 1);
  CoAxis* axis = CoAxisGet(mover);
  CoAxisSetAttribute(axis, CO_AXIS_POSITION_X, 0.0f, 1, 0.0f);
  CoAxisSetAttribute(axis, CO_AXIS_POSITION_X, 10.0f, 1, 1.0f);
  // Another surface whose only axis sibling has a child of its own: no motion axis.
  CoNode* other = CoAxisAllocate(scene, "other");
  CoNode* still = CoSurfaceAllocate(scene, "still");
  CoNode* busy = CoAxisAllocate(scene, "busy");
  CoNode* leaf = CoAxisAllocate(scene, "leaf");
  ASSERT_EQ(CoNodeAddChild(other, still), 1);
  ASSERT_EQ(CoNodeAddChild(other, busy), 1);
  ASSERT_EQ(CoNodeAddChild(busy, leaf), 1);
  CoSurface* m = CoSurfaceGet(moving);
  CoSurface* s = CoSurfaceGet(still);

  ActionCurrentSettings.MotionBlurMode = 0;
  ActionMotionSet(1.0f, 0.5f);
  EXPECT_EQ(m->useMatrix, 0) << "motion blur off";

  ActionCurrentSettings.MotionBlurMode = 1;
  ActionMotionSet(1.0f, 0.5f);
  ASSERT_EQ(m->useMatrix, 1);
  // The axis is left at the sub-frame, half way along its key.
  const float half = CoAxisGetAttribute(axis, CO_AXIS_POSITION_X);
  EXPECT_NEAR(half, 5.0f, 0.01f);
  EXPECT_NEAR(m->matrix[3][0], half - 10.0f, 1e-5) << "back from x 10 at the frame to the sub-frame's x";
  EXPECT_NEAR(m->matrix[0][0], 1.0f, 1e-6);
  EXPECT_NEAR(m->matrix[3][1], 0.0f, 1e-6);
  EXPECT_EQ(s->useMatrix, 0);

  ActionMotionSet(1.0f, 1.0f);
  EXPECT_EQ(m->useMatrix, 0) << "the frame itself clears the motion";
}

// Before drawing: textured on every node with texture mode, the matte flag exactly on the
// nodes whose first layer is present with a matte mode, the depth clear with z-buffer mode 0.
TEST_F(ActionRenderTest, NodeFlagsFollowTheModesAndTheLayers) {
  static int32_t layerOf[3];
  CoNode* nodes[3];
  for (int i = 0; i < 3; ++i) {
    nodes[i] = CoNodeAllocate(Scene(), "mapped", CO_NODE_SURFACE, 1);
    ASSERT_NE(nodes[i], nullptr);
    nodes[i]->node3D->getLayers = [](CoNode* node, int32_t layers[2], int32_t*) -> int32_t {
      layers[0] = layerOf[node->PosX];
      return 1;
    };
    nodes[i]->PosX = int16_t(i);
  }
  layerOf[0] = 0, layerOf[1] = 1, layerOf[2] = -1;  // present layer, unbound layer, none
  ActionLayerRecord(0, NewClip(5), NewClip(5));
  ActionLayerGetFromIndex(0)->MatteMode = 2;
  ActionLayers->Layers[1].MatteMode = 1;

  struct Case {
    int32_t texture, matte, zbuffer;
  };
  for (const Case c : {Case{1, 2, 0}, Case{0, 0, 1}, Case{1, 1, 2}}) {
    SCOPED_TRACE(testing::Message() << "texture " << c.texture << " matte " << c.matte << " z " << c.zbuffer);
    ActionCurrentSettings.TextureMode = c.texture;
    ActionCurrentSettings.ZBufferMode = c.zbuffer;
    ActionLayerGetFromIndex(0)->MatteMode = c.matte;
    ActionRenderFrame(result.data(), 0, -1, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CoNodeCompareFlag(nodes[i], ActionNodeTextured) != 0, c.texture == 1) << i;
      EXPECT_EQ(CoNodeCompareFlag(nodes[i], ActionNodeMatte) != 0, i == 0 && c.matte != 0) << i;
      EXPECT_EQ(CoNodeCompareFlag(nodes[i], CLEAR_DEPTH) != 0, c.zbuffer == 0) << i;
    }
  }
}

// The result view shows the rendered picture while it is valid, outside the schematic; in the
// schematic it always draws the scene.
TEST_F(ActionRenderTest, TheResultViewShowsAValidResultOutsideTheSchematicOnly) {
  ActionShowMode = 3;
  ASSERT_EQ(ActionRenderResult(0, 0), 1);
  struct Case {
    int32_t camera, valid, drawn;
  };
  for (const Case c : {Case{0, 1, 0}, Case{0, 0, 1}, Case{4, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " valid " << c.valid);
    ActionCurrentSettings.CurrentCamera = c.camera;
    if (c.valid) ActionResultValidate();
    else ActionResultInvalidate();
    ActionResultKind = 2;
    ActionViewerContents();
    EXPECT_EQ(ActionResultKind, c.drawn ? 0 : 2);
  }
  ActionCurrentSettings.CurrentCamera = 0;
  ActionShowMode = 3;
}

// Safe-action and safe-title frames inset 5 % and 10 % of the frame, outlined in the viewer;
// none in the schematic.
TEST_F(ActionRenderTest, SafeFramesOutlineTheirInsetsOutsideTheSchematic) {
  ViewingSetViewer(ActionCurrentViewer());
  struct Case {
    int32_t camera, action, title;
    std::vector<std::array<int32_t, 2>> insets;  // (dx, dy) of each rectangle in image pixels
  };
  const Case cases[] = {{0, 1, 0, {{3, 2}}}, {0, 0, 1, {{6, 4}}}, {0, 1, 1, {{3, 2}, {6, 4}}},
                        {0, 0, 0, {}},       {4, 1, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " action " << c.action << " title " << c.title);
    ActionCurrentSettings.CurrentCamera = c.camera;
    ActionCurrentSettings.SafeActionMode = c.action;
    ActionCurrentSettings.SafeTitleMode = c.title;
    Record();
    ActionSafeFramesDraw();
    irisgl::setCallLog(nullptr);
    const auto outlines = Named("rect");  // rects is logged as the rect it draws
    ASSERT_EQ(outlines.size(), c.insets.size());
    for (size_t i = 0; i < outlines.size(); ++i) {
      int16_t x0, y0, x1, y1;
      const auto [dx, dy] = c.insets[i];
      ViewingImageToWindow(float(dx), float(dy), &x0, &y0);
      ViewingImageToWindow(float(FrameWidth - dx), float(FrameHeight - dy), &x1, &y1);
      EXPECT_EQ(outlines[i].args, (std::vector<double>{double(x0), double(y0), double(x1), double(y1)})) << i;
    }
    if (!outlines.empty()) {
      const auto colours = Named("cpack");
      ASSERT_FALSE(colours.empty());
      EXPECT_EQ(colours.front().args[0], double(0xff1f901fu));
    }
  }
  ActionCurrentSettings.CurrentCamera = 0;
  ActionCurrentSettings.SafeActionMode = ActionCurrentSettings.SafeTitleMode = 0;
}

}  // namespace
