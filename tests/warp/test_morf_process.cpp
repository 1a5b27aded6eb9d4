// The morph process on the effect modules' frame store: a whole run into a new clip with its
// progress messages, a run from a later frame, a run with nothing to render, a press during
// the first frame, a frame store that runs out of frames, the interactive textures after a
// textured run, fields interlaced into each written frame, and the auto mesh at the
// interpolation field in every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "channels/channel.h"
#include "frames/frames.h"
#include "imgproc/ip_filters.h"
#include "shell/cursor.h"
#include "tests/warp/morf_fixture.h"
#include "tests/warp/morf_render_fixture.h"
#include "tests/support/failing_write.h"
#include "warp/morf_process.h"
#include "warp/morf_texture.h"
#include "zevezazave/frameRefMap.h"

namespace {

class MorfProcessTest : public MorfFixture {
 protected:
  void SetUp() override {
    MorfFixture::SetUp();
    if (HasFatalFailure()) return;
    acbuf = GraphicsAcbuf, rgb = GraphicsRGB;
    // The graphics accumulator; an RGB display, whose runs do not pause between frames.
    GraphicsAcbuf = 1, GraphicsRGB = 1;
    messages.clear();
    // Each progress message as the pen is read after it.
    ScriptedPen::beforeRead = [] {
      if (std::strncmp(MessageBuffer, "MORF : Processing", 17) == 0 && (messages.empty() || messages.back() != MessageBuffer))
        messages.push_back(MessageBuffer);
    };
  }
  void TearDown() override {
    GraphicsAcbuf = acbuf, GraphicsRGB = rgb;
    MorfRendering = 0;
    MorfSecondField = 0;
    MessageClear();
    MorfFixture::TearDown();
  }
  // Front input of n frames; the morph from `first` to `last`.
  void start(int32_t n, int32_t first, int32_t last) {
    select(n, -1, -1, first - 1);
    MorfFramesNumeric.Value = last;
    MorfFrameNumeric.Value = first;
    clips = Reel[DestinationReel].ClipCount;
  }
  static std::string progress(int32_t total, int32_t done) {
    char text[200];
    std::snprintf(text, sizeof text, "MORF : Processing %d frames, %d done, 0 min 0 s left", total, done);
    return text;
  }
  static inline std::vector<std::string> messages;
  int32_t acbuf = 0, rgb = 0;
  int16_t clips = 0;
};

TEST_F(MorfProcessTest, WholeRunMakesAClip) {
  struct Case {
    int32_t first, total;
  };
  for (const Case& c : {Case{1, 10}, Case{7, 4}}) {
    SCOPED_TRACE(c.first);
    start(10, c.first, 10);
    messages.clear(), written.clear(), ddr.clear();
    EXPECT_EQ(errorOf(MorfProcess), 0);
    ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, c.total);
    ASSERT_EQ(int32_t(written.size()), c.total);
    for (int32_t i = 0; i < c.total; ++i) EXPECT_EQ(DestinationClipPtr->Frame[i].No, written[size_t(i)]);
    std::vector<std::string> want;
    for (int32_t done = 1; done <= c.total; ++done) want.push_back(progress(c.total, done));
    // The estimate of the time left is the clock's; only the counts are compared.
    ASSERT_EQ(messages.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(messages[i].substr(0, 40), want[i].substr(0, 40));
    EXPECT_EQ(MorfFrameNumeric.Value, 10);
    EXPECT_EQ(MorfRendering, 0);
    ASSERT_FALSE(ddr.empty());
    EXPECT_EQ(ddr.front(), (Ddr{'B', 0}));
    EXPECT_EQ(ddr.back(), (Ddr{'E', c.total}));
    EXPECT_EQ(ddr[1], (Ddr{'R', c.first - 1}));
  }
}

// "MorfFrames" below "MorfFrame": no clip, and the module is back at interaction.
TEST_F(MorfProcessTest, NothingToRender) {
  start(10, 5, 10);
  MorfFramesNumeric.Value = 3;
  MorfTexParam = {};
  EXPECT_EQ(errorOf(MorfProcess), 0);
  EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(MorfFrameNumeric.Value, 3);
  EXPECT_EQ(MorfRendering, 0);
  MorfTexParamRecord interactive;
  MorfTexLayout(MorfTextureXResNumeric.Value, MorfTextureYResNumeric.Value, &interactive);
  EXPECT_EQ(MorfTexParam.Width, interactive.Width) << "the textures reset";
  EXPECT_EQ(MorfTexParam.Height, interactive.Height);
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back(), (Ddr{'E', 0}));
}

// A press while the first frame renders: error 5 and no clip.
TEST_F(MorfProcessTest, PressOnTheFirstFrame) {
  start(10, 1, 10);
  static bool pressed;
  pressed = false;
  ScriptedPen::beforeRead = [] {
    if (MorfRendering && !pressed) ScriptedPen::script.push_back({10, 10, 1018}), pressed = true;
  };
  EXPECT_EQ(errorOf(MorfProcess), ErrorMorfInterrupted);
  EXPECT_EQ(Reel[DestinationReel].ClipCount, clips);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(MorfFrameNumeric.Value, 1);
  EXPECT_EQ(MorfRendering, 0);
}

// A full frame store ends the run with error 113; the frames written stay in the clip.
TEST_F(MorfProcessTest, FullStoreKeepsTheFramesWritten) {
  start(10, 1, 10);
  static int32_t left;
  left = 3;
  ModelNeighbours.allocFreeFrame = [] { return left-- > 0 ? ::allocFreeFrame() : -1; };
  EXPECT_EQ(errorOf(MorfProcess), ErrorMorfStoreFull);
  ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  ASSERT_EQ(written.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(DestinationClipPtr->Frame[i].No, written[size_t(i)]);
    EXPECT_GE(DestinationClipPtr->Frame[i].No, 0);
  }
  EXPECT_EQ(MorfFrameNumeric.Value, 4) << "the frame that could not be written";
  EXPECT_EQ(MorfRendering, 0);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 3}));
}

// A frame write that raises ends the run with its error. The frame taken for the failed
// frame stays in the result clip under its own number: no black entry, and every frame's
// count matches the entries holding it.
TEST_F(MorfProcessTest, AFailedWriteLeavesEveryTakenFrameInTheClip) {
  for (int32_t at : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "the write of frame " << at + 1);
    start(10, 1, 10);
    failing_write::Arm(at);
    EXPECT_EQ(errorOf(MorfProcess), 116);
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, at + 1);
    for (int32_t i = 0; i < DestinationClipPtr->Frames; ++i) EXPECT_GE(no(DestinationClipPtr, i), FramesDataFrames) << i;
    expectCountsMatchHolders();
  }
}

// The program's no-frame handler raises the store's error from inside the allocator: the run
// still ends through its end steps, out of render mode with the textures at the interactive
// size, the clip ended with its frames and the cursor back.
TEST_F(MorfProcessTest, AFullStoreRaisingFromTheAllocatorEndsTheRun) {
  start(10, 1, 10);
  // Interactive textures smaller than the frame, so that the run's full size shows if left.
  const NumericRecord xRes = MorfTextureXResNumeric, yRes = MorfTextureYResNumeric;
  R()->TexturePrecision = 0.03f;
  MorfTextureXResNumeric.Value = 30, MorfTextureYResNumeric.Value = 15;
  MorfTexReset();
  std::vector<int32_t> taken;
  while (getNbFreeFrames() > 3) taken.push_back(::allocFreeFrame());
  CursorInitialized = 1;
  CursorChange(1);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  EXPECT_EQ(errorOf(MorfProcess), ErrorMorfStoreFull);
  instFrameRefMapNoFrameHandler(nullptr);
  const int16_t cursor = CursorCurrent;
  CursorInitialized = 0;
  const MorfTexParamRecord textures = MorfTexParam;
  MorfTexParamRecord interactive;
  MorfTexLayout(MorfTextureXResNumeric.Value, MorfTextureYResNumeric.Value, &interactive);
  MorfTextureXResNumeric = xRes, MorfTextureYResNumeric = yRes;
  MorfTexReset();
  for (int32_t t : taken) decFrameRef(t);
  ASSERT_EQ(Reel[DestinationReel].ClipCount, clips + 1);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(DestinationClipPtr->Frame[i].No, written[size_t(i)]);
  EXPECT_EQ(MorfFrameNumeric.Value, 4) << "the frame that could not be written";
  EXPECT_EQ(MorfRendering, 0);
  EXPECT_EQ(textures.Width, interactive.Width) << "the textures reset";
  EXPECT_EQ(textures.Height, interactive.Height);
  ASSERT_FALSE(ddr.empty());
  EXPECT_EQ(ddr.back(), (Ddr{'E', 3}));
  EXPECT_EQ(cursor, 1) << "the busy cursor is gone";
}

// After a textured run the interactive textures are made again at the interactive layout: the
// picture shown at the run's last frame is the one shown there before the run.
TEST_F(MorfProcessTest, ATexturedRunLeavesTheInteractiveTexturesToBeMadeAgain) {
  const NumericRecord xres = MorfTextureXResNumeric, yres = MorfTextureYResNumeric;
  start(1, 1, 1);
  const int w = FrameWidth, h = FrameHeight;
  std::vector<uint8_t> picture(FrameTransferSize(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &picture[3 * (size_t(y) * w + size_t(x))];
      p[0] = uint8_t(x * 255 / (w - 1)), p[1] = uint8_t(y * 255 / (h - 1)), p[2] = 100;
    }
  ::WriteFrame(FrontFramePtr[0].No, picture.data());
  CurrentFrontFrame = -1;
  meshfix::Quilt(Mesh(0), 2, 2);
  for (MeshMesh* mesh : R()->Meshes) meshfix::PlaceQuilt(mesh, 0, 0, float(w - 1), float(h - 1));
  R()->FrontLayerMode = 1;
  R()->TextureRender = R()->TextureInteract = 1;
  // An interactive layout smaller than the run's: 16 x 16 texels against 64 x 32.
  R()->TexturePrecision = 0.02f;
  MorfUpdateMenus();
  std::fill_n(R()->TextureValid, 4, 0);
  MorfTexReset();
  const auto interactive = [] {
    std::fill_n(FrameD, FrameByteSize, uint8_t(0));
    EXPECT_EQ(MorfRenderFrame(FrameD, FrameL), 1);
    return std::vector<uint8_t>(FrameD, FrameD + FrameByteSize);
  };
  const std::vector<uint8_t> before = interactive();
  MorfTexParamRecord layout = MorfTexParam, run;
  MorfTexLayout(MorfTextureXResNumeric.Max, MorfTextureYResNumeric.Max, &run);
  ASSERT_NE(run.Width, layout.Width);
  written.clear();
  EXPECT_EQ(errorOf(MorfProcess), 0);
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(MorfTexParam.Width, layout.Width);
  for (int32_t valid : R()->TextureValid) EXPECT_EQ(valid, 0);
  EXPECT_TRUE(interactive() == before) << "the interactive picture changed";
  MorfTextureXResNumeric = xres, MorfTextureYResNumeric = yres;
}

// With fields on, each written frame interlaces two renders half a frame apart.
TEST_F(MorfProcessTest, FieldsInterlace) {
  start(2, 1, 2);
  const int w = FrameWidth, h = FrameHeight;
  // The front's pictures: dark left of column 24, light from it.
  std::vector<uint8_t> picture(FrameTransferSize(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 24; x < w; ++x) std::fill_n(&picture[3 * (size_t(y) * w + size_t(x))], 3, uint8_t(200));
  for (int32_t i = 0; i < 2; ++i) ::WriteFrame(FrontFramePtr[i].No, picture.data());
  CurrentFrontFrame = -1;
  meshfix::Quilt(Mesh(0), 2, 2);
  for (MeshMesh* mesh : R()->Meshes) meshfix::PlaceQuilt(mesh, 0, 0, float(w - 1), float(h - 1));
  R()->FrontLayerMode = 1;
  R()->FieldMode = 1;
  ChannelStruct* tx = R()->Anim.Mesh[MorfFrontDst].TranslateX;
  ChSetInterpType(tx, ChInterpLinear);
  ChSetValue(tx, 0);
  ChKey(tx, 1, 1);
  ChSetValue(tx, 8);
  ChKey(tx, 2, 1);
  written.clear();
  EXPECT_EQ(errorOf(MorfProcess), 0);
  ASSERT_EQ(written.size(), 2u);
  const int second = IP_Field_Parity(2);
  for (int32_t f = 0; f < 2; ++f) {
    std::vector<uint8_t> out(FrameTransferSize(), 0);
    ::ReadFrame(written[size_t(f)], out.data());
    for (int y = 1; y < h - 1; ++y)
      EXPECT_NEAR(morffix::Edge(out.data(), w, y), f == 1 ? 32 : y % 2 == second ? 28 : 24, 1)
          << "frame " << f + 1 << " row " << y;
  }
}

// The front drawn on the auto mesh with "MorfSrcInterp" at 50 and the curves off: every frame
// of the run takes the auto mesh half way to the back source, 20 pixels to the right, so the
// front's edge is at the same column in each.
TEST_F(MorfProcessTest, EveryFrameTakesTheAutoMeshAtTheInterpolationField) {
  start(10, 1, 10);
  const int w = FrameWidth, h = FrameHeight;
  std::vector<uint8_t> picture(FrameTransferSize(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 24; x < w; ++x) std::fill_n(&picture[3 * (size_t(y) * w + size_t(x))], 3, uint8_t(200));
  for (int32_t i = 0; i < 10; ++i) ::WriteFrame(FrontFramePtr[i].No, picture.data());
  CurrentFrontFrame = -1;
  meshfix::Quilt(Mesh(0), 2, 2);
  for (MeshMesh* mesh : R()->Meshes) meshfix::PlaceQuilt(mesh, 0, 0, float(w - 1), float(h - 1));
  Move(Mesh(R()->MapBackSrc), 20, 0);
  R()->FrontLayerMode = 1;
  R()->MapFrontDst = MorfAuto;
  ASSERT_EQ(R()->UseDissolveCurves, 0);
  MorfSrcInterpNumeric.Value = 50;
  ChSetValue(R()->Anim.Interpolate, 50);
  written.clear();
  EXPECT_EQ(errorOf(MorfProcess), 0);
  ASSERT_EQ(written.size(), 10u);
  for (int32_t f = 0; f < 10; ++f) {
    std::vector<uint8_t> out(FrameTransferSize(), 0);
    ::ReadFrame(written[size_t(f)], out.data());
    EXPECT_NEAR(morffix::Edge(out.data(), w, h / 2), 34, 0.5) << "frame " << f + 1;
  }
  EXPECT_EQ(MorfSrcInterpNumeric.Value, 50);
}

}  // namespace
