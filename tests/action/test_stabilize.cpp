// Tracks from the stabilizer applied to Action nodes: surface corners as shapes, corner
// offsets, axis position, rotation and scaling, and the checks of the row.
#include <gtest/gtest.h>

#include <cmath>

#include "action/stabilize.h"
#include "base/error.h"
#include "channels/channel.h"
#include "channels/vector.h"
#include "scene/coAxis.h"
#include "scene/coPointerList.h"
#include "scene/coSurface.h"
#include "shell/graphics.h"
#include "tests/action/nodes_fixture.h"

namespace {

class ActionStabilizeTest : public ActionNodesFixture {
 protected:
  static inline StabExitCallback exitGiven = nullptr;
  static inline int32_t trackCalls = 0, stabilizeCalls = 0;
  static inline StabStruct* lent = nullptr;
  static inline uint32_t fftBytes = 0;

  int32_t savedMenu = 0, savedAuto = 0, savedFrame = 0, savedFrames = 0;
  float savedAspect = 1.0f;
  CoNode* axisNode = nullptr;
  CoNode* surfaceNode = nullptr;

  void SetUp() override {
    ActionNodesFixture::SetUp();
    savedMenu = ActionSubMenu, savedAuto = ActionAutoKeyMode;
    savedFrame = ActionFrameNumeric.Value, savedFrames = ActionFramesNumeric.Value;
    savedAspect = GraphicsPixelAspectRatio;
    GraphicsPixelAspectRatio = 1.0f;
    ActionFramesNumeric.Value = 30;
    ActionFrameNumeric.Value = 1;
    exitGiven = nullptr, trackCalls = stabilizeCalls = 0, lent = nullptr;
    ActionStabTrack = [](StabStruct* ctx, uint8_t*, int32_t, uint8_t*, uint8_t*, uint32_t fft, uint8_t*, uint32_t,
                         int32_t, int32_t, StabReadFrame, void*, StabExitCallback exit) {
      ++trackCalls, lent = ctx, fftBytes = fft, exitGiven = exit;
    };
    ActionStabStabilize = [](StabStruct* ctx, uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*,
                             uint8_t*, uint32_t fft, uint8_t*, uint32_t, int32_t, int32_t, StabReadFrame, void*,
                             StabWriteFrame, void*, StabExitCallback exit) {
      ++stabilizeCalls, lent = ctx, fftBytes = fft, exitGiven = exit;
    };
    ClearTrackers();
    // Layer 0 present with its front on, shown by a bilinear surface under an axis.
    ActionLayer& layer = ActionLayers->Layers[0];
    layer.Front.ClipPtr = NewClip(30);
    layer.Matte.ClipPtr = NewClip(30);
    layer.FrontMode = 1;
    axisNode = ActionCreateAxis();
    surfaceNode = CoSurfaceAllocate(Scene(), "surface");
    CoSurfaceSetType(CoSurfaceGet(surfaceNode), CO_SURFACE_BILINEAR);
    CoSurfaceGet(surfaceNode)->layer = 0;
    CoNodeAddChild(axisNode, surfaceNode);
    Select(surfaceNode);
  }
  void TearDown() override {
    ClearTrackers();
    ActionStabTrack = stabTracking;
    ActionStabStabilize = stabStabilizing;
    ActionSubMenu = savedMenu, ActionAutoKeyMode = savedAuto;
    ActionFrameNumeric.Value = savedFrame, ActionFramesNumeric.Value = savedFrames;
    GraphicsPixelAspectRatio = savedAspect;
    ActionSurfaceSetTrackMode = ActionAxisTrackMode = ActionAxisRotateMode = ActionAxisScalingMode = 0;
    ActionNodesFixture::TearDown();
  }

  static void ClearTrackers() {
    for (StabStruct* ctx : ActionStabContexts) {
      if (!ctx) continue;
      stabResetTrackers(ctx);
      for (int32_t i = 0; i < ctx->nbTrackers; ++i) stabSetState(ctx, i, 0);
    }
  }

  // Tracker i active with its reference at (rx, ry) and shift keys (f, f * dx, f * dy) for f = 1..last.
  static void Track(StabStruct* ctx, int32_t i, float rx, float ry, int32_t last, float dx, float dy) {
    stabSetState(ctx, i, 1);
    StabTrackerStruct& t = ctx->trackers[i];
    ChSetValue(t.refX, rx);
    ChKey(t.refX, 1.0f, 1);
    ChSetValue(t.refY, ry);
    ChKey(t.refY, 1.0f, 1);
    for (int32_t f = 1; f <= last; ++f) {
      ChSetValue(t.shiftX, dx * float(f));
      ChKey(t.shiftX, float(f), 1);
      ChSetValue(t.shiftY, dy * float(f));
      ChKey(t.shiftY, float(f), 1);
    }
  }

  // Presses the row and leaves the stabilizer after the tracks are set up by `tracks`.
  template <class Tracks>
  void Run(Tracks tracks) {
    ActionStabilizer();
    ASSERT_NE(exitGiven, nullptr);
    ASSERT_NE(lent, nullptr);
    tracks(lent);
    exitGiven();
  }

  CoAxis* Axis() { return CoAxisGet(axisNode); }
  CoSurface* Surface() { return CoSurfaceGet(surfaceNode); }
  static float At(ChannelStruct* c, int32_t f) { return ChGetInterpolatedValue(c, float(f)); }
};

// Centred x and y of a tracked point with a pixel aspect of 1 on a 64 x 48 frame.
float Cx(float x) { return x - 31.5f; }
float Cy(float y) { return y - 23.5f; }

TEST_F(ActionStabilizeTest, SurfaceCornersFollowTracksAndEndedCornerStays) {
  ActionSubMenu = 3;
  Run([](StabStruct* ctx) {
    Track(ctx, 0, 10, 40, 10, 1, 0);   // upper left, ends at frame 10
    Track(ctx, 3, 50, 8, 20, 0, -1);   // lower right, ends at frame 20
  });
  EXPECT_EQ(fftBytes, 24u * 64 * 48);
  CoSurface* s = Surface();
  ASSERT_EQ(CoPointerListGetSize(s->current.shapes), 20);
  const auto net = [&](int32_t index) {
    return static_cast<CoSurfaceShape*>(CoPointerListGet(s->current.shapes, index))->net;
  };
  const CoPatchControlNet f10 = net(9), f15 = net(14), f20 = net(19);
  EXPECT_FLOAT_EQ(f10.points[3][0], Cx(10 - 10));
  EXPECT_FLOAT_EQ(f15.points[3][0], f10.points[3][0]);  // upper left frozen after frame 10
  EXPECT_FLOAT_EQ(f15.points[3][1], Cy(40));
  EXPECT_FLOAT_EQ(f15.points[12][1], Cy(8 + 15));       // lower right still follows
  EXPECT_FLOAT_EQ(f20.points[12][1], Cy(8 + 20));
  EXPECT_FLOAT_EQ(f20.points[12][0], Cx(50));
  EXPECT_EQ(ChGetInterpType(s->shape), 1);
}

TEST_F(ActionStabilizeTest, SurfaceOffsetsKeyedOnlyWithAutoKey) {
  ActionSubMenu = 3;
  ActionSurfaceSetTrackMode = 1;
  for (int32_t autoKey : {0, 1}) {
    ActionAutoKeyMode = autoKey;
    ClearTrackers();
    ChReset(Surface()->offsets);
    Run([](StabStruct* ctx) { Track(ctx, 1, 20, 30, 5, 2, 0); });
    EXPECT_EQ(lent, ActionStabContexts[1]);
    EXPECT_EQ(CoPointerListGetSize(Surface()->current.shapes), 0) << autoKey;
    EXPECT_EQ(ChGetSize(ChVectorGetX(Surface()->upperRight)), autoKey ? 5 : 0) << autoKey;
  }
}

TEST_F(ActionStabilizeTest, AxisPositionRotationAndScaling) {
  ActionSubMenu = 4;
  const struct {
    int32_t rotate, scale;
    bool second;        // tracker 1 active
    float rotation;     // expected at frame 4
    float scaling;      // expected at frame 4, 0: no key
  } cases[] = {
      {0, 0, false, 0, 0},
      {1, 0, true, 90, 0},
      {2, 0, true, -90, 0},
      {0, 1, true, 0, 200},
      {0, 2, true, 0, 50},
      {2, 1, false, 0, 0},  // without tracker 1, neither is touched
  };
  for (const auto& c : cases) {
    ClearTrackers();
    ActionAxisRotateMode = c.rotate, ActionAxisScalingMode = c.scale;
    ChReset(Axis()->rotation);
    ChReset(Axis()->scaling);
    // Tracker 0 stands at (20, 20); tracker 1 starts 4 to its right and ends, at frame 4, 8
    // above it: a quarter turn with the distance doubled.
    const bool second = c.second;
    Run([second](StabStruct* ctx) {
      Track(ctx, 0, 20, 20, 4, 0, 0);
      if (!second) return;
      stabSetState(ctx, 1, 1);
      StabTrackerStruct& t = ctx->trackers[1];
      ChSetValue(t.refX, 24), ChKey(t.refX, 1, 1);
      ChSetValue(t.refY, 20), ChKey(t.refY, 1, 1);
      const float sx[] = {0, 1, 2, 4}, sy[] = {0, -2, -4, -8};
      for (int f = 1; f <= 4; ++f) {
        ChSetValue(t.shiftX, sx[f - 1]), ChKey(t.shiftX, float(f), 1);
        ChSetValue(t.shiftY, sy[f - 1]), ChKey(t.shiftY, float(f), 1);
      }
    });
    EXPECT_EQ(ChGetSize(ChVectorGetX(Axis()->position)), 4) << c.rotate << c.scale;
    EXPECT_FLOAT_EQ(At(ChVectorGetX(Axis()->position), 3), Cx(20));
    EXPECT_FLOAT_EQ(At(ChVectorGetY(Axis()->position), 3), Cy(20));
    ChannelStruct* rz = ChVectorGetZ(Axis()->rotation);
    EXPECT_EQ(ChGetSize(rz), c.rotate && c.second ? 4 : 0) << c.rotate << c.scale;
    if (c.rotate && c.second) {
      EXPECT_NEAR(At(rz, 4), c.rotation, 1e-3) << c.rotate;
    }
    ChannelStruct* sx = ChVectorGetX(Axis()->scaling);
    EXPECT_EQ(ChGetSize(sx), c.scaling != 0 ? 4 : 0) << c.rotate << c.scale;
    if (c.scaling != 0) {
      EXPECT_NEAR(At(sx, 4), c.scaling, 1e-3) << c.scale;
    }
  }
}

TEST_F(ActionStabilizeTest, ScalingNeedsApartTrackersAtFirstFrame) {
  ActionSubMenu = 4;
  ActionAxisScalingMode = 1;
  Run([](StabStruct* ctx) {
    Track(ctx, 0, 20, 20, 3, 0, 0);
    Track(ctx, 1, 21, 21, 3, 1, 1);  // at frame 1 where tracker 0 is
  });
  EXPECT_EQ(ChGetSize(ChVectorGetX(Axis()->scaling)), 0);
}

TEST_F(ActionStabilizeTest, AxisHoldsLayerOnlyWhenSurfaceBelowIt) {
  ActionSubMenu = 4;
  ActionAxisTrackMode = 1;
  for (bool below : {true, false}) {
    ClearTrackers();
    ChReset(Surface()->offset);
    if (!below) {
      // The surface moves under another axis; the first axis is the selection and the
      // surface the only one of the scene.
      CoNode* other = ActionCreateAxis();
      CoNodeRemoveChild(axisNode, CoNodeFindChild(axisNode, surfaceNode));
      CoNodeAddChild(other, surfaceNode);
      Select(axisNode);
    }
    Run([](StabStruct* ctx) { Track(ctx, 0, 30, 20, 3, 1, 2); });
    EXPECT_EQ(stabilizeCalls, below ? 1 : 2);
    EXPECT_EQ(fftBytes, 20u * 64 * 48);
    ChannelStruct* ox = ChVectorGetX(Surface()->offset);
    ChannelStruct* ax = ChVectorGetX(Axis()->position);
    if (below) {
      EXPECT_EQ(ChGetSize(ox), 3);
      EXPECT_FLOAT_EQ(At(ox, 3), 3.0f - Cx(30));
      EXPECT_FLOAT_EQ(At(ax, 1), Cx(30));
    } else {
      EXPECT_EQ(ChGetSize(ox), 0);
      EXPECT_FLOAT_EQ(At(ax, 3), 3.0f);
      EXPECT_FLOAT_EQ(At(ChVectorGetY(Axis()->position), 3), 6.0f);
    }
  }
}

// A shift key past Action's 30 frames (a far frame of an imported file, or keys moved in the
// curve editor) applies the track to Action's frames only, in each way a track is applied; a
// key at 2^31 is no int frame. A track whose keys all lie before frame 1 applies nothing: the
// axis keeps its own two position keys.
TEST_F(ActionStabilizeTest, TrackIsAppliedToActionsFramesOnly) {
  ActionAutoKeyMode = 1;
  static float far;
  static int32_t keyed;
  const struct {
    int32_t panel, surfaceMode;
    float far;
    int32_t keyed;  // shift keys at frames 1 .. keyed besides the one at `far`
    int32_t made;   // shapes, corner offset keys or axis position keys after the exit
  } cases[] = {// Tracks before frame 1 first, while the surface holds no shapes.
               {3, 0, -3, 0, 0}, {3, 1, -3, 0, 0}, {4, 0, -3, 0, 2},
               {3, 0, 60, 5, 30}, {3, 1, 60, 5, 30}, {4, 0, 60, 5, 30}, {3, 0, 2147483648.0f, 5, 30},
               {4, 0, 2147483648.0f, 5, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "panel " << c.panel << " mode " << c.surfaceMode << " key at " << c.far);
    ClearTrackers();
    ChReset(Surface()->offsets);
    ChannelStruct* ax = ChVectorGetX(Axis()->position);
    ChReset(ax);
    ChSetValue(ax, 5), ChKey(ax, 1, 1);
    ChSetValue(ax, 50), ChKey(ax, 10, 1);
    ActionSubMenu = c.panel;
    ActionSurfaceSetTrackMode = c.surfaceMode;
    far = c.far, keyed = c.keyed;
    static int32_t tracker;
    tracker = c.surfaceMode == 1 ? 1 : 0;
    Run([](StabStruct* ctx) {
      Track(ctx, tracker, 20, 20, keyed, 1, 0);
      StabTrackerStruct& t = ctx->trackers[tracker];
      ChSetValue(t.shiftX, 9), ChKey(t.shiftX, far, 1);
      ChSetValue(t.shiftY, 9), ChKey(t.shiftY, far, 1);
    });
    const int32_t made = c.panel == 4          ? ChGetSize(ChVectorGetX(Axis()->position))
                         : c.surfaceMode == 1 ? ChGetSize(ChVectorGetX(Surface()->upperRight))
                                              : CoPointerListGetSize(Surface()->current.shapes);
    EXPECT_EQ(made, c.made);
    if (c.made == 2) {
      EXPECT_FLOAT_EQ(At(ChVectorGetX(Axis()->position), 10), 50.0f);
    }
  }
}

TEST_F(ActionStabilizeTest, RowChecks) {
  const auto thrown = [] {
    try {
      ActionStabilizer();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  };
  ActionSubMenu = 3;
  CoSurfaceSetType(Surface(), CO_SURFACE_SQUARE);
  EXPECT_EQ(thrown(), 452);
  CoSurfaceSetType(Surface(), CO_SURFACE_BILINEAR);
  ActionLayers->Layers[0].FrontMode = 0;
  EXPECT_EQ(thrown(), 453);
  ActionSubMenu = 4;
  ActionAxisTrackMode = 1;
  EXPECT_EQ(thrown(), 456);
  ActionAxisTrackMode = 0;
  EXPECT_EQ(thrown(), 0);  // the back needs no layer
  EXPECT_EQ(trackCalls, 1);
  CoNodeRemoveChild(axisNode, CoNodeFindChild(axisNode, surfaceNode));
  CoNodeDispose(&axisNode);
  Select(surfaceNode);
  EXPECT_EQ(thrown(), 454);
}

}  // namespace
