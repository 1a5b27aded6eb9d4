// The composite's trackers: the constraints against atan2 and hypot, the import of the
// stabilizer's results by its formula, the areas lent to the stabilizer (none overlapping),
// the context that cannot be opened, and the return at the last frame.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/error.h"
#include "frames/memory.h"
#include "render/render.h"
#include "shell/graphics.h"
#include "stabilizer/stabContext.h"
#include "tests/dve/composite_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Checks how the composite turns two keyed trackers into a translation, a turn and a scale, and
// how it hands over to the stabilizer and takes results back. The tests work on the program's
// globals: they set modes, key channels by name, move to a frame and read CompParentTransform or
// the constraint functions. Opening and tracking go through two function pointers,
// CompOpenStabilizer and CompTrack, which some tests replace with lambdas that record the call.
// TearDown puts the real functions back before the base fixture's own teardown runs.
class CompositeTrackersTest : public CompositeFixture {
 protected:
  void TearDown() override {
    CompRotationMode = CompScalingMode = 0;
    CompTranslationModeInvert = CompRotationModeInvert = CompScalingModeInvert = 0;
    CompOpenStabilizer = stabOpen;
    CompTrack = stabTracking;
    CompositeFixture::TearDown();
  }
  static void keyAt(const char* name, float frame, float v) {
    // The value is set first because ChKey takes none: it keys what the channel holds at that
    // moment.
    ChannelStruct* c = channel(name);
    ChSetValue(c, v);
    ChKey(c, frame, 1);
  }
  // Trackers 1 and 2 at (x1, y1) and (x2, y2) at `frame`, keyed.
  static void trackers(float frame, float x1, float y1, float x2, float y2) {
    keyAt("trackers/tracker1/x", frame, x1);
    keyAt("trackers/tracker1/y", frame, y1);
    keyAt("trackers/tracker2/x", frame, x2);
    keyAt("trackers/tracker2/y", frame, y2);
  }
  static void at(float frame) { CompSetFrame(frame, 1); }
};

TEST_F(CompositeTrackersTest, OnlyTrackerOneKeyedGivesNoTurnAndNoScale) {
  CompRotationMode = CompScalingMode = 1;
  // Tracker 2 gets no key at all, so there is no line to measure, and both modes being on must
  // still leave a turn of 0 and a scale of 1.
  keyAt("trackers/tracker1/x", 1, 10);
  keyAt("trackers/tracker1/y", 1, -5);
  CompComputeParentTransform();
  EXPECT_FLOAT_EQ(CompParentTransform[0], 10);
  EXPECT_FLOAT_EQ(CompParentTransform[1], -5);
  EXPECT_FLOAT_EQ(CompParentTransform[2], 0);
  EXPECT_FLOAT_EQ(CompParentTransform[3], 1);
  CompTranslationModeInvert = 1;
  CompComputeParentTransform();
  EXPECT_FLOAT_EQ(CompParentTransform[0], -10);
  EXPECT_FLOAT_EQ(CompParentTransform[1], 5);
  // Invert is still on here: a translation mode of 0 wins over it and gives 0, 0.
  CompTranslationMode = 0;
  CompComputeParentTransform();
  EXPECT_FLOAT_EQ(CompParentTransform[0], 0);
  EXPECT_FLOAT_EQ(CompParentTransform[1], 0);
}

TEST_F(CompositeTrackersTest, RotationAndScaleFollowTheLineBetweenTheTrackers) {
  CompRotationMode = CompScalingMode = 1;
  struct Case {
    // Both arrays are x1, y1, x2, y2. `start` is keyed at frame 1, the reference, and `now` at
    // frame 10, where the constraints are read.
    float start[4], now[4];
  } cases[] = {
      {{0, 0, 100, 0}, {0, 0, 0, 200}},      // 90 and 2
      {{10, 20, 40, 60}, {-5, 3, 30, -70}},  // any two lines
      {{0, 0, 0, 0}, {0, 0, -30, 30}},       // coincident start: scale 1, the current angle
      {{0, 0, 50, 50}, {7, 7, 7, 7}},        // coincident now
  };
  for (const Case& c : cases) {
    for (const char* leaf : {"trackers/tracker1", "trackers/tracker2"}) ChClear(channel(leaf));
    trackers(1, c.start[0], c.start[1], c.start[2], c.start[3]);
    trackers(10, c.now[0], c.now[1], c.now[2], c.now[3]);
    at(10);
    // atan2(0, 0) is 0, so a coincident start counts as angle 0. The third case then expects the
    // current angle itself, atan2(30, -30) = 135.
    const double a0 = std::atan2(double(c.start[3] - c.start[1]), double(c.start[2] - c.start[0])) * 180 / M_PI;
    const bool moved = c.now[0] != c.now[2] || c.now[1] != c.now[3];
    // Coincident trackers now also count as angle 0, so the fourth case, which starts at 45
    // degrees, expects a turn of -45.
    const double a = moved ? std::atan2(double(c.now[3] - c.now[1]), double(c.now[2] - c.now[0])) * 180 / M_PI : 0;
    const double d0 = std::hypot(double(c.start[2] - c.start[0]), double(c.start[3] - c.start[1]));
    const double d = std::hypot(double(c.now[2] - c.now[0]), double(c.now[3] - c.now[1]));
    for (int invert : {0, 1}) {
      CompRotationModeInvert = CompScalingModeInvert = invert;
      // A plain difference of angles, with no wrapping. The second case goes from about 53.1 to
      // -64.4 degrees, a turn of about -117.5; none of the cases leaves the range -180 to 180.
      const double rotation = (invert ? -1 : 1) * (a - a0);
      // A coincident start gives 1 whether inverted or not. Coincident trackers now give 0 / 70.7
      // = 0 normally, but 1 when inverted, where d would be the divisor.
      double scale = d0 < 0.0001 ? 1 : invert ? (d >= 0.0001 ? d0 / d : 1) : d / d0;
      EXPECT_NEAR(CompRotationConstraint(), rotation, 1e-4) << c.now[2] << " " << invert;
      EXPECT_NEAR(CompScalingConstraint(), scale, 1e-5) << c.now[2] << " " << invert;
    }
  }
  // The first case by hand: 90 and 2, inverted -90 and 0.5.
  for (const char* leaf : {"trackers/tracker1", "trackers/tracker2"}) ChClear(channel(leaf));
  trackers(1, 0, 0, 100, 0);
  trackers(10, 0, 0, 0, 200);
  at(10);
  CompRotationModeInvert = CompScalingModeInvert = 0;
  // The loop called the constraint functions directly; this goes through the transform, where slot
  // 2 holds the turn and slot 3 the scale.
  CompComputeParentTransform();
  EXPECT_FLOAT_EQ(CompParentTransform[2], 90);
  EXPECT_FLOAT_EQ(CompParentTransform[3], 2);
  CompRotationModeInvert = CompScalingModeInvert = 1;
  CompComputeParentTransform();
  EXPECT_FLOAT_EQ(CompParentTransform[2], -90);
  EXPECT_FLOAT_EQ(CompParentTransform[3], 0.5f);
  // Modes off: no turn, no scale.
  CompRotationMode = CompScalingMode = 0;
  // The keys and both invert flags are still set, so these results come from the modes alone.
  EXPECT_FLOAT_EQ(CompRotationConstraint(), 0);
  EXPECT_FLOAT_EQ(CompScalingConstraint(), 1);
}

TEST_F(CompositeTrackersTest, ImportFollowsTheReferenceAndTheShiftsAndSkipsInactiveTrackers) {
  StabStruct* ctx = stabOpen(2);
  ASSERT_NE(ctx, nullptr);
  CompStabilizerContext = ctx;
  const float savedAspect = GraphicsPixelAspectRatio;
  // A ratio other than 1 shows that x is scaled by it and y is not.
  GraphicsPixelAspectRatio = 0.9f;
  StabTrackerStruct& t = ctx->trackers[0];
  t.active = 1;
  ctx->trackers[1].active = 0;
  const struct {
    float frame, shiftX, shiftY;
  } shifts[] = {{1, 0, 0}, {4, 3.5f, -2}, {9, -6, 8.25f}};
  for (const auto& s : shifts) {
    ChSetValue(t.shiftX, s.shiftX);
    ChKey(t.shiftX, s.frame, 1);
    ChSetValue(t.shiftY, s.shiftY);
    ChKey(t.shiftY, s.frame, 1);
  }
  // The reference has a key at frame 1 only, and its 40 and 30 must hold for the shifts at frames
  // 4 and 9 too.
  ChSetValue(t.refX, 40);
  ChKey(t.refX, 1, 1);
  ChSetValue(t.refY, 30);
  ChKey(t.refY, 1, 1);
  keyAt("trackers/tracker2/x", 2, 77);  // tracker 2 is inactive: kept
  keyAt("trackers/tracker1/x", 20, 5);  // replaced by the import
  CompImportTrackers();
  ChannelStruct *x = channel("trackers/tracker1/x"), *y = channel("trackers/tracker1/y");
  // Three keys, one for each shift key. The old key at frame 20 would make a fourth if the import
  // added to the channel instead of replacing its keys.
  ASSERT_EQ(ChGetSize(x), 3);
  ASSERT_EQ(ChGetSize(y), 3);
  for (int i = 0; i < 3; ++i) {
    const auto& s = shifts[i];
    EXPECT_FLOAT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(x, i)), s.frame);
    // Reference minus shift, measured from the frame's centre. At frame 4, x is 40 - 3.5 = 36.5
    // less half of FrameWidth - 1, all times 0.9; y is 30 + 2 = 32 less half of FrameHeight - 1.
    const float ex = (40 - s.shiftX - float(FrameWidth - 1) / 2) * 0.9f, ey = 30 - s.shiftY - float(FrameHeight - 1) / 2;
    EXPECT_NEAR(ChGetInterpolatedValue(x, s.frame), ex, 1e-4) << s.frame;
    EXPECT_NEAR(ChGetInterpolatedValue(y, s.frame), ey, 1e-4) << s.frame;
  }
  // Linear between the keys.
  const float mid = (ChGetInterpolatedValue(x, 4) + ChGetInterpolatedValue(x, 9)) / 2;
  // Frame 6.5 is halfway between the keys at 4 and 9, so linear interpolation must give their
  // mean.
  EXPECT_NEAR(ChGetInterpolatedValue(x, 6.5f), mid, 1e-4);
  EXPECT_EQ(ChGetSize(channel("trackers/tracker2/x")), 1);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(channel("trackers/tracker2/x"), 2), 77);
  GraphicsPixelAspectRatio = savedAspect;
  // The global lets go of the context before it is closed, so it is not left pointing at a closed
  // one.
  CompStabilizerContext = nullptr;
  stabClose(ctx);
}

struct TrackCall {
  StabStruct* ctx;
  uint8_t *image, *display, *fft, *patch;
  uint32_t fftBytes, patchBytes;
  int32_t first, frames;
  void (*exit)();
};
// Kept at file scope because the hooks are plain function pointers: a lambda that captured locals
// could not be converted to one.
TrackCall lastTrack;
int trackCalls = 0;

TEST_F(CompositeTrackersTest, TheStabilizerWorksOnAreasThatOverlapNoOther) {
  // The lent areas, in frame pixels from FrameA (every pool buffer holds four bytes a pixel).
  for (int i = 0; i < 4; ++i) {
    const CompLentArea& a = CompStabilizerAreas[i];
    // An area starts at buffer * 4 bytes a pixel and must end within 17 buffers, 68 bytes a pixel.
    EXPECT_LE(a.buffer * 4 + a.pixelBytes, 17 * 4) << i;
    for (int j = 0; j < i; ++j) {
      const CompLentArea& b = CompStabilizerAreas[j];
      // Areas may touch but not overlap: one that ends at 56 bytes a pixel allows another to start
      // at 56.
      const bool apart = a.buffer * 4 + a.pixelBytes <= b.buffer * 4 || b.buffer * 4 + b.pixelBytes <= a.buffer * 4;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
  EXPECT_EQ(CompStabilizerAreas[2].pixelBytes, 16);  // the FFT area the searches need

  enterWith(3, 30, 3);
  trackCalls = 0;
  // Static, so that the lambda below can return its address without a capture. Only the address is
  // compared.
  static StabStruct fake{};
  CompStabilizerContext = nullptr;
  // Answers only a request for two trackers, so any other count would look like a failed open.
  CompOpenStabilizer = [](int32_t n) -> StabStruct* { return n == 2 ? &fake : nullptr; };
  CompTrack = [](StabStruct* ctx, uint8_t* image, int32_t, uint8_t* display, uint8_t* fft, uint32_t fftBytes,
                 uint8_t* patch, uint32_t patchBytes, int32_t first, int32_t frames, StabReadFrame, void*,
                 StabExitCallback exit) {
    ++trackCalls;
    lastTrack = {ctx, image, display, fft, patch, fftBytes, patchBytes, first, frames, exit};
  };
  CompFrameNumeric.Value = 7;
  CompStabilizer();
  ASSERT_EQ(trackCalls, 1);
  const uint32_t P = uint32_t(FrameWidth * FrameHeight);
  EXPECT_EQ(lastTrack.ctx, &fake);
  EXPECT_EQ(lastTrack.image, FrameC);
  EXPECT_EQ(lastTrack.display, FrameJ);
  EXPECT_EQ(lastTrack.fft, FrameK);
  EXPECT_EQ(lastTrack.fftBytes, 16 * P);
  EXPECT_EQ(lastTrack.patch, FrameB);
  EXPECT_EQ(lastTrack.patchBytes, 4 * P);
  EXPECT_EQ(lastTrack.first, 7);
  EXPECT_EQ(lastTrack.frames, 30);
  EXPECT_EQ(CurrentBackFrame, -1);

  // Leaving the stabilizer brings the composite back at its last frame, with its mesh made
  // again: in the program's pool the mesh (FrameVertice, FrameL to FrameN) lies under the FFT
  // area, which the searches write over.
  // The mesh's vertices, x and y of each (its depth is not the mesh's).
  auto vertices = [&] {
    const float* v = reinterpret_cast<const float*>(FrameVertice);
    std::vector<float> xy;
    for (size_t i = 0; i < P; ++i) xy.insert(xy.end(), {v[3 * i], v[3 * i + 1]});
    return xy;
  };
  // The mesh is marked as changed and computed, to have a reference copy before its memory is
  // overwritten.
  RenderTouchPolygons(CompositeRender);
  RenderComputePolygons(CompositeRender);
  const std::vector<float> mesh = vertices();
  // Twelve bytes a pixel cover x, y and z of each vertex, as the searches' writes to the FFT area
  // would.
  std::memset(FrameVertice, 0xA5, 12 * size_t(P));
  CompStabilizerContext = nullptr;  // nothing to import
  lastTrack.exit();
  EXPECT_EQ(CompFrameNumeric.Value, 30);
  // There is no RenderTouchPolygons before this call: the exit must have marked the mesh itself,
  // or the overwritten bytes would stay.
  RenderComputePolygons(CompositeRender);
  EXPECT_TRUE(vertices() == mesh) << "the mesh as it was before";
}

TEST_F(CompositeTrackersTest, AContextThatCannotBeOpenedIsReportedAndNotEntered) {
  // The counter is shared with the test above, so it starts again from 0.
  trackCalls = 0;
  CompStabilizerContext = nullptr;
  CompOpenStabilizer = [](int32_t) -> StabStruct* { return nullptr; };
  CompTrack = [](StabStruct*, uint8_t*, int32_t, uint8_t*, uint8_t*, uint32_t, uint8_t*, uint32_t, int32_t, int32_t,
                 StabReadFrame, void*, StabExitCallback) { ++trackCalls; };
  EXPECT_EQ(errorOf(CompStabilizer), 472);
  // The error must stop CompStabilizer before it reaches the tracking hook with a null context.
  EXPECT_EQ(trackCalls, 0);
}

}  // namespace
