// Copy of the current tracker's path into the shared copy buffer.
#include "stabilizer/stabCommands.h"

#include <gtest/gtest.h>

#include "channels/chEdit.h"
#include "shell/graphics.h"
#include "tests/stabilizer/clip_fixture.h"

namespace {

using stab_test::keyAt;

class StabCopy : public stab_test::StabContext {
 protected:
  void TearDown() override {
    StabilizerCurrent = nullptr;
    GraphicsPixelAspectRatio = aspect;
    StabContext::TearDown();
  }
  float aspect = GraphicsPixelAspectRatio;
};

TEST_F(StabCopy, CopyKeysThePathAboutTheFrameCentreForAPaste) {
  open(720, 576);
  ctx->nbFrames = 3;
  ctx->currentTrack = 1;
  ctx->currentFrame = 2;
  StabTrackerStruct& t = ctx->trackers[1];
  keyAt(t.refX, 1, 300.0f);
  keyAt(t.refY, 1, 200.0f);
  keyAt(t.shiftX, 1, 0.0f);
  keyAt(t.shiftX, 3, 8.0f);
  keyAt(t.shiftY, 2, -3.0f);
  StabilizerCurrent = ctx;
  ChannelEditorStruct* paste = CeAllocate();
  ChannelStruct* group = ChAllocate("path");
  ChannelStruct *px = ChAllocate("x"), *py = ChAllocate("y");
  ChSetFather(px, group);
  ChSetFather(py, group);
  CeAddChannel(paste, group);
  for (float aspect : {1.0f, 0.9f}) {
    SCOPED_TRACE(aspect);
    GraphicsPixelAspectRatio = aspect;
    uiCopyTrack();  // a second copy replaces the first's keys
    CeSetCurrentChannel(paste, group);
    ASSERT_TRUE(CePasteChannel(paste));
    ASSERT_EQ(ChGetSize(px), 3);
    ASSERT_EQ(ChGetSize(py), 3);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(ChGetInterpolatedValue(px, float(k)), (300.0f - stGetShiftX(ctx, 1, k) - 359.5f) * aspect, 1e-3) << k;
      EXPECT_NEAR(ChGetInterpolatedValue(py, float(k)), 200.0f - stGetShiftY(ctx, 1, k) - 287.5f, 1e-3) << k;
    }
  }
  CeDispose(&paste);
}

}  // namespace
