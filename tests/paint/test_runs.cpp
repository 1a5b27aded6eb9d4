// The automatic painting runs and play in paint entered on a file-backed partition of
// 2048 x 1556 frames: a recording pass, which leaves the canvas as it was and switches to play;
// the pass that plays the recorded stroke; the frames run, which stores each frame it paints and
// stops after the frame in work when the pen is pressed; and play, which stores the frame
// unrolled, parks the pictures held in memory and reads them back at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "desktop/play.h"
#include "imgproc/ip.h"
#include "paint/brush_library.h"
#include "paint/brushdab.h"
#include "paint/brushes.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/entry.h"
#include "paint/flows.h"
#include "paint/frame_load.h"
#include "paint/roll.h"
#include "paint/result_clips.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/geometry.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "shell/graphics.h"
#include "shell/pointer.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/picture_file.h"
#include "tests/support/offscreen.h"

namespace {

using paint_clips::PaintClipFixture;
using paint_test::Keep;
using paint_test::PenSample;
using Pen = paint_test::ScriptedPen;

// Paint on a three-frame front clip, entered at frame 1, with a pen that has positions.
class AutoRuns : public PaintClipFixture {
 protected:
  static void SetUpTestSuite() {
    PaintClipFixture::SetUpTestSuite();
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<Pen>(); };
    // A screen the whole frame fits on: the dabs are laid on the screen and read back.
    gid_ = OffscreenWindowOpen(W, H, "runs");
  }
  static void TearDownTestSuite() {
    winclose(gid_);
    PaintClipFixture::TearDownTestSuite();
  }
  static inline int32_t gid_ = 0;
  Keep<int32_t> kt{PaintAutoType}, ku{PaintAutoUser}, ko{PaintAutoPlayOffset}, kbs{PaintAutoPlayByStroke},
      kbw{PaintAutoPlayBackward}, kbd{PaintAutoPlayByDistance}, ksize{BrushSizeNumeric.Value};
  Keep<NumericRecord> kr{PaintAutoRandom}, kw{PaintAutoWriteOn}, kframe{PaintFrameNumeric};
  Keep<uint16_t> krate{PointerInterpolateRate};
  Keep<int32_t> kspacing{PointerSpacing};
  Keep<int32_t> kmx{GraphicsMaxX}, kmy{GraphicsMaxY};
  Keep<int32_t> kss{BrushSizeSource}, krs{BrushRateSource}, kps{BrushPressureSource}, kns{BrushNoiseSource},
      kjs{BrushJitterSource}, kds{BrushDirectionSource}, kros{BrushRollSource}, kcs{BrushColorSource};
  Keep<BrushFunction> kes{EvaluateBrushSize}, ker{EvaluateBrushRate}, kep{EvaluateBrushPressure},
      kej{EvaluateBrushJitter}, ked{EvaluateBrushDirection}, kero{EvaluateBrushRoll};
  Keep<ColorFunction> kec{EvaluateBrushColor};
  // One solid brush of 20 pixels with the straight pressure curve: the entry selects it.
  Keep<ScrollButton> kbuttons{BrushesButton};
  Keep<BrushRecord*> kbrushes{Brushes};
  Keep<int16_t> kbrush{PaintBrush}, kprevious{PreviousPaintBrush};
  char brushName_[16] = "solid.brush";
  std::vector<uint32_t> brushPixels_ = std::vector<uint32_t>(20 * 20, 0xFF);
  IconRecord brushIcon_{};
  BrushRecord brushRecord_{};

  void SetUp() override {
    Pen::script.clear();
    Pen::last = {0, 0, 0};
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    // The screen is the window: the canvas is shown and painted within it.
    winset(gid_);
    GraphicsMaxX = W - 1, GraphicsMaxY = H - 1;
    GraphicsScreen();
    // Black in every channel of both buffers, whatever an earlier window left on the screen.
    wmpack(0xFFFFFFFF);
    cpack(0);
    p_backbufferActive();
    clear();
    p_frontbufferActive();
    clear();
    brushIcon_ = {brushName_, 20, 20, 24, 0, brushPixels_.data(), 0};
    for (int p = 0; p < BrushPressurePoints; ++p) brushRecord_.pressure[p] = int32_t(uint32_t(p * 255 / 100) << 24);
    BrushesButton.icons = &brushIcon_;
    BrushesButton.count = 1;
    Brushes = &brushRecord_;
    PaintBrush = 0;
    PreviousPaintBrush = 0;  // selected before: the entry keeps the brush controls as they are
    inputs(PAINT_FRONT_CLIP, 3);
    enter(1);
    // The brush follows its settings at start-up: constant size and rate, pressure from the
    // pen, direction from the stroke, the colour as it is (set once the entry has selected the
    // current brush, which takes the brush's own).
    BrushSizeSource = BrushRateSource = 1, BrushPressureSource = 2, BrushDirectionSource = 3;
    BrushNoiseSource = BrushJitterSource = BrushRollSource = BrushColorSource = 0;
    SetDrawBrushFunctions();
    PaintAutoPlayOffset = PaintAutoPlayByStroke = PaintAutoPlayBackward = PaintAutoPlayByDistance = 0;
    PaintAutoWriteOn.Value = 1;
    BrushSizeNumeric.Value = 20;
    PointerInterpolateRate = 0, PointerSpacing = 0;  // the pen's samples as they come
    cx_ = int16_t((PaintImageBufferX + PaintImageBufferXX) / 2);
    cy_ = int16_t((PaintImageBufferY + PaintImageBufferYY) / 2);
  }
  void TearDown() override {
    Pen::script.clear();
    p_disposeAllStrokes(&autoPaintStrokes, 0);
    PaintClipFixture::TearDown();
  }
  // The front buffer around the stroke the tests record (x from 100 left of the centre to 160
  // right of it, y within 100).
  std::vector<uint32_t> screen() const {
    std::vector<uint32_t> v(size_t(261) * 201);
    readsource(SRC_FRONT);
    lrectread(int16_t(cx_ - 100), int16_t(cy_ - 100), int16_t(cx_ + 160), int16_t(cy_ + 100), v.data());
    return v;
  }
  // The pixels of canvas `c` over the rectangle of screen(), as the canvas is shown.
  std::vector<uint32_t> canvasShown(const std::vector<uint8_t>& c) const {
    std::vector<uint32_t> v;
    v.reserve(size_t(261) * 201);
    for (int32_t y = cy_ - 100; y <= cy_ + 100; ++y)
      for (int32_t x = cx_ - 100; x <= cx_ + 160; ++x) {
        uint32_t p;
        std::memcpy(&p, &c[(size_t(y - PaintImageBufferY) * size_t(W) + size_t(x - PaintImageBufferX)) * 4], 4);
        v.push_back(p);
      }
    return v;
  }
  std::vector<uint8_t> canvas() const {
    return std::vector<uint8_t>(PaintDestination, PaintDestination + size_t(uint32_t(FrameBufferSize)));
  }
  int16_t cx_ = 0, cy_ = 0;
};

TEST_F(AutoRuns, RecordingLeavesTheCanvasAndItsFlagAndThePlayPassPaintsTheStroke) {
  PaintAutoType = 2, PaintAutoUser = 0;
  const std::vector<uint8_t> before = canvas();
  CanvasModified = 1;  // painting not yet stored, which the recording must not drop
  // The pen up and the press the recording waits for, one stroke of three samples, then the
  // pen up and a press far left of the image, which ends the recording.
  const int16_t out = int16_t(PaintImageBufferX - 200);
  const int16_t x1 = int16_t(cx_ + 30), x2 = int16_t(cx_ + 60);
  Pen::script = {{cx_, cy_, 0},    {cx_, cy_, 1000}, {cx_, cy_, 1000}, {x1, cy_, 1000}, {x2, cy_, 1000},
                 {x2, cy_, 0},     {out, cy_, 0},    {out, cy_, 1000}, {out, cy_, 1000}};
  PaintAutoPaint();
  EXPECT_EQ(p_countStrokes(autoPaintStrokes, 1), 1);
  EXPECT_GE(p_countStrokePoints(autoPaintStrokes), 3);
  EXPECT_EQ(PaintAutoUser, 1) << "recording switches to play";
  EXPECT_EQ(CanvasModified, 1) << "the canvas is still to be stored";
  EXPECT_EQ(ScreenModified, 0);
  EXPECT_TRUE(screen() == canvasShown(before)) << "the canvas is shown as it was";
  // What the next painting takes from the screen is the canvas as it was.
  SaveBuffersMaskMode = MaskMode;
  PaintSaveBuffers();
  EXPECT_TRUE(canvas() == before) << "recording paints nothing that stays";

  // Played, the recorded stroke paints the canvas along its path, and only there.
  Pen::script.clear();
  PaintAutoPaint();
  EXPECT_EQ(CanvasModified, 1);
  const std::vector<uint8_t> after = canvas();
  ASSERT_FALSE(after == before) << "the played stroke painted nothing";
  EXPECT_TRUE(std::memcmp(PaintUndoSave, before.data(), before.size()) == 0) << "the undo copy is the canvas before";
}

// Random dabs over the three frames; the pen pressed at the end of frame `press` (0: never).
TEST_F(AutoRuns, AFramesRunStoresEachPaintedFrameAndAPressStopsAfterTheFrameInWork) {
  struct Case {
    int32_t press, painted, frameAfter;
  } const cases[] = {{0, 3, 3}, {1, 1, 2}, {2, 2, 3}};
  const Picture front[3] = {stored(FrontFramePtr[0].No), stored(FrontFramePtr[1].No), stored(FrontFramePtr[2].No)};
  // The unpainted frames as the store takes them, made once for all the cases.
  std::vector<Picture> pages(front, front + 3);
  for (Picture& p : pages) p.resize(size_t(FramePageSize), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press after frame " << c.press);
    // Each case starts on unpainted frame 1.
    for (int32_t k = 0; k < 3; ++k) WriteFrame(DestinationFramePtr[k].No, pages[size_t(k)].data());
    PaintFrameNumeric.Value = 1;
    PaintLoadFrames();
    PaintAutoType = 1, PaintAutoRandom.Value = 6;
    // The run waits for the pen to be up, then reads it once after each frame.
    Pen::script = {{cx_, cy_, 0}};
    for (int32_t k = 1; k <= 3; ++k) Pen::script.push_back({cx_, cy_, int16_t(k == c.press ? 1000 : 0)});
    PaintAutoProcess();
    EXPECT_EQ(PaintFrameNumeric.Value, c.frameAfter);
    for (int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(stored(DestinationFramePtr[k].No) != front[k], k < c.painted) << "frame " << k + 1;
  }
}

// A full store stops the run at its second frame: the first frame's painting is stored and
// Show is back on.
TEST_F(AutoRuns, AFramesRunStoppedByAFullStoreKeepsTheFirstFrameAndGivesShowBack) {
  Keep<int32_t> kshow{PaintShow};
  const Picture front = stored(FrontFramePtr[0].No);
  PaintShow = 1;
  PaintFrameNumeric.Value = 1;
  PaintLoadFrames();
  PaintAutoType = 1, PaintAutoRandom.Value = 6;
  Pen::script = {{cx_, cy_, 0}};
  for (int32_t k = 1; k <= 3; ++k) Pen::script.push_back({cx_, cy_, 0});
  leaveFree(1);  // frame 1 takes the last free frame, frame 2 finds none
  const auto [number, text] = paint_test::reported([] { PaintAutoProcess(); });
  EXPECT_EQ(number, PaintErrorNoFreeFrame) << text;
  EXPECT_EQ(PaintShow, 1);
  EXPECT_FALSE(stored(DestinationFramePtr[0].No) == front) << "frame 1's painting is stored";
}

// A run refuses recorded strokes while recording, with an empty list, and played from the pen.
TEST_F(AutoRuns, AFramesRunRefusesWhatItCannotReplay) {
  PaintAutoType = 2;
  struct Case {
    int32_t user, offset;
    bool strokes;
  } const cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "user " << c.user << " offset " << c.offset << " strokes " << c.strokes);
    p_disposeAllStrokes(&autoPaintStrokes, 0);
    if (c.strokes) {
      autoPaintStrokes = p_allocateStroke(4, 1);
      p_addStrokeShortPoint(autoPaintStrokes, int16_t(cx_ * 4), int16_t(cy_ * 4), 50, 0);
    }
    PaintAutoUser = c.user, PaintAutoPlayOffset = c.offset;
    PaintFrameNumeric.Value = 1;
    const Picture second = stored(DestinationFramePtr[1].No);
    PaintAutoProcess();
    EXPECT_EQ(PaintFrameNumeric.Value, 1);
    EXPECT_TRUE(stored(DestinationFramePtr[1].No) == second);
  }
}

// Play parks the pictures held in memory in their frames, plays the picture unrolled, and its
// end reads the parked pictures back: one held in memory (the mask) and one never brought in
// (the save picture), whose memory copy is stale.
TEST_F(AutoRuns, PlayStoresTheFrameUnrolledAndParksOnlyThePicturesInMemory) {
  // The player's viewers, opened as at start-up, and a viewer of paint's current when play
  // starts, which the player's end makes current again.
  static Viewer* const paint = ViewingOpen();
  PlayOpenViewers();
  ViewingSetViewer(paint);
  ASSERT_EQ(PaintMaskInMemory, 1);
  ASSERT_EQ(PaintSaveInMemory, 0);
  const Picture front = stored(FrontFramePtr[0].No), save = stored(0);
  std::memset(PaintSave, 0xEE, size_t(uint32_t(FrameBufferSize)));
  for (size_t i = 0; i < size_t(FramePixelSize); ++i) std::memset(PaintMask + 4 * i, uint8_t(0x30 + i % 5), 4);
  Picture mask(bytes());
  IP_PixSizeChange_Buffer(PaintMask, mask.data(), 32, 24);
  Keep<NumericRecord> kroll{PaintRollXNumeric};
  PaintRollXNumeric.Value = 7;
  PaintRollX(3);
  ASSERT_EQ(PaintRollAppliedX, 7);

  PaintPlay();
  EXPECT_EQ(PaintRollAppliedX, 0);
  EXPECT_EQ(PaintRollXNumeric.Value, 0);
  EXPECT_TRUE(stored(DestinationFramePtr[0].No) == front) << "the frame is stored unrolled";
  EXPECT_TRUE(stored(0) == save) << "a picture never brought in is not written";
  EXPECT_TRUE(stored(2) == mask) << "the mask held in memory is parked";

  EndPlay();
  EXPECT_EQ(PaintSaveInMemory, 1);
  Picture back(bytes());
  IP_PixSizeChange_Buffer(PaintSave, back.data(), 32, 24);
  EXPECT_TRUE(back == save) << "the save picture is read back from its frame";
  IP_PixSizeChange_Buffer(PaintMask, back.data(), 32, 24);
  EXPECT_TRUE(back == mask);
}

// The end of play redraws the working list over the canvas on the geometry page, and only there.
TEST_F(AutoRuns, PlayEndShowsTheWorkingListOnTheGeometryPage) {
  Keep<PaintStroke*> kps{paintStrokes};
  Keep<int32_t> kregen{paintGeometryRegen}, kdisp{paintGeometryDisplayType};
  paintGeometryRegen = 0, paintGeometryDisplayType = 0;
  paintStrokes = nullptr;
  PaintStroke* s = p_addStroke(&paintStrokes, 5, 0, 3, 0xFFFFFF, 0, 0, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  float* p = static_cast<float*>(s->data_points);
  for (float v : {cx_ - 80.0f, cy_ - 80.0f, cx_ + 140.0f, cy_ - 80.0f, cx_ + 30.0f, cy_ + 80.0f}) *p++ = v;
  p_findOneStrokeCenter(s);
  p_findOneStrokeBBox(s);
  // Shown only on the frames of its range, whatever frame and range earlier tests left.
  PaintFrameNumeric.Value = 1;
  s->start_frame = 1, s->end_frame = 1;
  for (int32_t menu : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "page " << menu);
    PaintMenu = menu;
    const std::vector<uint32_t> before = screen();
    PaintPlayEnd();
    const std::vector<uint32_t> after = screen();
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    if (menu == 1)
      EXPECT_GT(changed, 100u) << "the stroke is drawn";
    else
      EXPECT_EQ(changed, 0u);
  }
  p_disposeAllStrokes(&paintStrokes, 0);
}

}  // namespace
