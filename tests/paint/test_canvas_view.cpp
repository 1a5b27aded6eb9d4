// The canvas view: zoom and pan (the look at the whole frame also held under a replay
// script), the buffer display at every zoom and pixel size, the canvas redraw with its crop
// outline, and the back-buffer and z-buffer planes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "paint/buffers.h"
#include "paint/crop.h"
#include "paint/display.h"
#include "paint/palette.h"
#include "paint/runs.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/zoom.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "imgproc/colorspace.h"
#include "shell/menu.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "tests/channels/golden.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/replay_pointer.h"

namespace {

using canvas_test::CanvasScreen;
using canvas_test::Keep;
using canvas_test::randomPixels;

class CanvasView : public CanvasScreen {
 protected:
  void SetUp() override {
    CanvasScreen::SetUp();
    frame_ = randomPixels(40 * 30, 5);
    back_ = randomPixels(40 * 30, 6);
    PaintDestination = frame_.data();
    PaintBackBuffer = back_.data();
    PaintBackDisplay = PaintZDisplay = nullptr;
    MenuPostDisplayFunction = nullptr;
  }
  void TearDown() override {
    MenuPostDisplayFunction = nullptr;
    CanvasScreen::TearDown();
  }
  struct View {
    int32_t zoom;
    int16_t panX, panY;
    bool operator==(const View&) const = default;
  };
  static View view() { return {PaintZoomNumeric.Value, TilePanX, TilePanY}; }

  Keep<uint8_t*> kdest{PaintDestination}, kback{PaintBackBuffer}, kmask{PaintMask},
      kbd{PaintBackDisplay}, kzd{PaintZDisplay};
  Keep<int32_t> kshow{PaintShow}, kmode{MaskMode}, ksrc{PaintShowSource};
  Keep<void (*)()> kpost{MenuPostDisplayFunction};
  std::vector<uint8_t> frame_, back_;
};


TEST_F(CanvasView, ZoomStepsAndTheirLimits) {
  struct Case {
    const char* what;
    int32_t from;
    void (*step)();
    int32_t to;
  };
  const Case cases[] = {
      {"in from 1", 1, PaintZoomIn, 2},
      {"in at the top", 30, PaintZoomIn, 30},
      {"out from 3", 3, PaintZoomOut, 2},
      {"out from 0", 0, PaintZoomOut, -1},
      {"out at the bottom", -30, PaintZoomOut, -30},
      {"in from the bottom", -30, PaintZoomIn, -29},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    setZoom(k.from);
    saveHomeValid = 1;
    k.step();
    EXPECT_EQ(PaintZoomNumeric.Value, k.to);
    // Only a step that did nothing leaves the saved home view valid.
    EXPECT_EQ(saveHomeValid, k.from == k.to ? 1 : 0);
  }
}

// On the graphics page zoom out at 1 goes to the half-size view with no pan.
TEST_F(CanvasView, ZoomOutAtOneOnTheGraphicsPageReducesWithoutPan) {
  PaintMenu = 1;
  Tiles = 1;
  TilePanX = 3;
  PaintZoomOut();
  EXPECT_EQ(PaintZoomNumeric.Value, 0);
  EXPECT_EQ(TileCurrent, 2);
  EXPECT_EQ(TilePanX, 0);
}

// Zoom out at 1 off the graphics page shows the whole frame for as long as the pen or the down
// arrow is held. Replayed with "idle" lines between its changes, as a user's session is
// written, the look lets the script go on while it waits, so it sees the moves and the release
// and ends; a script that ends with the pen down ends the program, as one that ends while the
// program waits for input does. Each case runs in a process of its own, since the script is
// read once, when input is first needed.
TEST_F(CanvasView, AReplayedLookAtTheWholeFrameEndsAtTheRelease) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto look = [](const char* device, const char* after) {
    const std::string path = std::string(ZELKO_TEST_TMP) + "/look.events";
    std::ofstream script(path);
    // The pointer's polls as it starts hold at the first "idle".
    script << "idle\nmove 50 40\npress " << device << "\n" << after;
    script.close();
    setenv("ZELKO_EVENTS", path.c_str(), 1);
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ReplayMouseTablet>(1000, 1000); };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PointerInit();
    qdevice(LEFTMOUSE);
    qdevice(DOWNARROWKEY);
    short v = 0;
    if (const Device d = qread(&v); d == 0 || v != 1) {
      std::fprintf(stderr, "[read %d %d]\n", int(d), int(v));
      std::exit(4);
    }
    PaintZoomOut();
  };
  const struct {
    const char* name;
    const char* device;  // what is held
  } cases[] = {{"the pen", "LEFTMOUSE"}, {"the down arrow", "DOWNARROWKEY"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          look(c.device, (std::string("idle\nmove 60 40\nidle\nmove 70 40\nidle\nrelease ") + c.device +
                          "\nidle\n").c_str());
          std::fprintf(stderr, "[zoom %d, x %d, held %d]\n", int(PaintZoomNumeric.Value),
                       int(getvaluator(MOUSEX)), int(getbutton(LEFTMOUSE) || getbutton(DOWNARROWKEY)));
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[zoom 1, x 70, held 0\\]");
  }
  EXPECT_EXIT(
      {
        look("LEFTMOUSE", "idle\nmove 60 40\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "event script ended");
}

// Zooming in keeps LastPaintX, LastPaintY in the centre, as far as the frame allows.
TEST_F(CanvasView, ZoomInCentresOnTheLastPaintPoint) {
  struct Case {
    int16_t lastX, lastY;
    int16_t panX, panY;  // at zoom 8: 20 x 15 frame pixels visible of 40 x 30
  };
  const Case cases[] = {{20, 15, 10, 8}, {0, 0, 0, 0}, {39, 29, 20, 15}, {25, 10, 15, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.lastX) + "," + std::to_string(k.lastY));
    setZoom(7);
    LastPaintX = k.lastX;
    LastPaintY = k.lastY;
    PaintZoomIn();
    EXPECT_EQ(view(), (View{8, k.panX, k.panY}));
  }
}

TEST_F(CanvasView, PanClampsAtZeroAndAtTheFrameLessTheVisiblePart) {
  struct Case {
    int32_t zoom, tiles;
    int16_t panX, panY, wantX, wantY;
  };
  const Case cases[] = {
      {8, 0, -5, -1, 0, 0},   {8, 0, 100, 100, 20, 15}, {8, 0, 7, 9, 7, 9},
      {2, 0, 7, 9, 0, 0},     // at zoom 2 the canvas holds the whole frame
      {4, 0, 30, 30, 0, 0},   // the whole canvas shows 40 x 30: nothing to pan
      {1, 0, 5, 5, 0, 0},     // untiled at full size: never panned
      {1, 1, 5, 5, 0, 0},     // tiled, but the image area holds the whole frame
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("zoom " + std::to_string(k.zoom) + " pan " + std::to_string(k.panX));
    setZoom(k.zoom);
    Tiles = k.tiles;
    TilePanX = k.panX;
    TilePanY = k.panY;
    p_clampPan();
    EXPECT_EQ(TilePanX, k.wantX);
    EXPECT_EQ(TilePanY, k.wantY);
  }
}

// Ctrl+Shift+arrow while a stroke is being made pans as the key does at other times: the
// next zoom centres on the middle of the panned view, not on the point before the pan.
TEST_F(CanvasView, AnArrowPanWhileCreatingMovesTheZoomCentreWithTheView) {
  Keep<double (*)()> kclock{irisgl::detail::pressClock};
  irisgl::detail::pressClock = [] { return 0.0; };
  setZoom(8);  // 20 x 15 of the 40 x 30 frame visible
  TilePanX = 10, TilePanY = 8;
  p_setImageBufferCoord();
  p_getViewCentre(&LastPaintX, &LastPaintY);
  ASSERT_EQ(LastPaintX, 20);
  irisgl::detail::pushEvent(LEFTCTRLKEY, 1);
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 1);
  irisgl::detail::windowInput(RIGHTARROWKEY, 1);  // a short press, let go at once
  irisgl::detail::pushEvent(RIGHTARROWKEY, 0);
  EXPECT_EQ(p_zoomPanWhileCreating(), 1);
  for (Device d : {LEFTCTRLKEY, LEFTSHIFTKEY, RIGHTARROWKEY}) irisgl::detail::pushEvent(d, 0);
  EXPECT_EQ(TilePanX, 14);
  int16_t cx = 0, cy = 0;
  p_getViewCentre(&cx, &cy);
  EXPECT_EQ(LastPaintX, cx);
  EXPECT_EQ(LastPaintY, cy);
}

TEST_F(CanvasView, UntiledFullSizeViewCannotBePanned) {
  setZoom(1);
  TilePanX = 4;
  EXPECT_EQ(p_canPan(), 0);
  EXPECT_EQ(p_panCanvas(1, 0), 0);
  PaintPan();
  EXPECT_EQ(TilePanX, 4) << "returned at once, touching nothing";
  setZoom(2);
  EXPECT_EQ(p_canPan(), 1);
}

TEST_F(CanvasView, HomeTwiceRestoresTheViewAndAStepBetweenGoesHomeAgain) {
  setZoom(8);
  TilePanX = 7;
  TilePanY = 5;
  PaintZoomHome();
  EXPECT_EQ(view(), (View{1, 0, 0}));
  EXPECT_EQ(saveHomeValid, 1);
  PaintZoomHome();
  EXPECT_EQ(view(), (View{8, 7, 5}));
  EXPECT_EQ(saveHomeValid, 0);

  PaintZoomHome();
  PaintZoomIn();  // a step between: the next home goes home, not back
  EXPECT_EQ(saveHomeValid, 0);
  PaintZoomHome();
  EXPECT_EQ(PaintZoomNumeric.Value, 1);
  EXPECT_EQ(saveHomeValid, 1);
}

TEST_F(CanvasView, HomeBackToAReducedViewKeepsTheLastPaintPoint) {
  setZoom(-2);
  PaintZoomHome();
  LastPaintX = 33;
  LastPaintY = 4;
  PaintZoomHome();
  EXPECT_EQ(view(), (View{-2, 0, 0}));
  EXPECT_EQ(TileCurrent, 2);
  EXPECT_EQ(LastPaintX, 33);
  EXPECT_EQ(LastPaintY, 4);
}

// A stroke is on the screen only until the canvas is read back into memory: every zoom step
// and pan reads it back before it redraws the canvas from memory.
class ViewChangeAfterAStroke : public CanvasView {
 protected:
  Keep<uint8_t*> kundo{PaintUndoSave};
  Keep<int32_t> kscreen{ScreenModified}, kboth{PaintBoth}, ksavemode{SaveBuffersMaskMode};
  std::vector<uint8_t> undo_;
  void SetUp() override {
    CanvasView::SetUp();
    undo_.assign(frame_.size(), 0);
    PaintUndoSave = undo_.data();
    PaintBoth = PaintShow = MaskMode = SaveBuffersMaskMode = 0;
    paint_test::UseScriptedPen();
    PointerInit();
  }
  void TearDown() override {
    paint_test::ScriptedPen::script.clear();
    PointerUnInit();
    PointerNap = sginap;
    CanvasView::TearDown();
  }
  // A view change from a zoom, with the pen its step reads.
  struct Step {
    const char* what;
    int32_t zoom;
    void (*step)();
    std::deque<paint_test::PenSample> pen;
  };
  // Dragged inside the image, released, then pressed outside it.
  static inline const std::deque<paint_test::PenSample> panInside = {
      {70, 50, 0}, {70, 50, 1000}, {73, 52, 1000}, {73, 52, 0}, {0, 0, 0}, {0, 0, 1000}, {0, 0, 1000}};
};

TEST_F(ViewChangeAfterAStroke, TheStrokeIsInTheCanvasAfterTheStep) {
  const Step cases[] = {
      {"in, then out", 1, [] { PaintZoomIn(), PaintZoomOut(); }, {}},
      {"home, then back", 3, [] { PaintZoomHome(), PaintZoomHome(); }, {}},
      {"a pan", 2, PaintPan, panInside},
  };
  for (const Step& c : cases) {
    SCOPED_TRACE(c.what);
    frame_ = randomPixels(40 * 30, 5);
    PaintDestination = frame_.data();
    setZoom(c.zoom);
    TilePanX = TilePanY = 0;
    saveHomeValid = 0;
    // The strokes: the canvas on the screen shows a picture of its own, not yet in memory.
    const std::vector<uint8_t> painted = randomPixels(40 * 30, 9);
    // Drawn into the front plane, whichever plane the last view change's preparation left
    // drawing into.
    p_frontbufferActive();
    wmpack(0xFFFFFFFF);
    PaintDisplayBuffer(painted.data(), TileCurrent, 32, 0, 1);
    ScreenModified = 1;
    paint_test::ScriptedPen::script = c.pen;
    c.step();
    EXPECT_EQ(PaintZoomNumeric.Value, c.zoom);
    PaintSaveBuffers();  // as storing the frame does
    size_t lost = 0;
    for (size_t i = 0; i < frame_.size() / 4; ++i)
      lost += (px::load32(&frame_[i * 4]) & 0xffffff) != (px::load32(&painted[i * 4]) & 0xffffff);
    EXPECT_EQ(lost, 0u) << "canvas pixels not as painted";
  }
}

// On the paint page every view change prepares the planes the dabs are laid against again, at
// the view now shown: a preparation left pending is done.
TEST_F(ViewChangeAfterAStroke, AViewChangePreparesTheCanvasPlanes) {
  Keep<int32_t> kpending{PaintPreparePending};
  const Step cases[] = {
      {"in", 1, PaintZoomIn, {}},
      {"out", 3, PaintZoomOut, {}},
      {"home", 3, PaintZoomHome, {}},
      {"a pan", 2, PaintPan, panInside},
  };
  for (const Step& c : cases) {
    SCOPED_TRACE(c.what);
    setZoom(c.zoom);
    TilePanX = TilePanY = 0;
    saveHomeValid = 0;
    PaintPreparePending = 1;
    paint_test::ScriptedPen::script = c.pen;
    c.step();
    EXPECT_EQ(PaintPreparePending, 0);
  }
}

// The shell's frame-buffer rectangle follows the image rectangle while set and comes back
// whole; the pan-window centre and offset are set only for the pan tile.
TEST_F(CanvasView, FrameBufferRectangleIsAlignedAndPutBack) {
  Keep<int16_t> kcx{FrameBufferCX}, kcy{FrameBufferCY};
  Keep<uint32_t> koff{TileOffset_24_15};
  FrameBufferCX = 11;
  FrameBufferCY = 12;
  TileOffset_24_15 = 13;
  struct Case {
    int32_t zoom, tile;
    int16_t cx, cy;
    uint32_t offset;
  };
  // Zoom 8: the image is the whole 160 x 120 screen; zoom 0: 20 x 15 in its middle.
  for (Case k : {Case{8, 1, 79, 59, 40 * 59 * 3 / 4}, Case{0, 2, 11, 12, 13}}) {
    SCOPED_TRACE("zoom " + std::to_string(k.zoom));
    setZoom(3);
    TileCurrent = 5;
    p_setResetFrameBufferCoord(1, 1, k.tile, 1, k.zoom);
    EXPECT_EQ(PaintZoomNumeric.Value, k.zoom);
    EXPECT_EQ(TileCurrent, k.tile);
    EXPECT_EQ((std::vector<int>{FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY}),
              (std::vector<int>{PaintImageBufferX, PaintImageBufferXX, PaintImageBufferY,
                                PaintImageBufferYY}));
    EXPECT_EQ(FrameBufferCX, k.cx);
    EXPECT_EQ(FrameBufferCY, k.cy);
    EXPECT_EQ(TileOffset_24_15, k.offset);
    p_setResetFrameBufferCoord(0, 1, k.tile, 1, k.zoom);
    EXPECT_EQ(PaintZoomNumeric.Value, 3);
    EXPECT_EQ(TileCurrent, 5);
    EXPECT_EQ((std::vector<int>{FrameBufferX, FrameBufferXX, FrameBufferY, FrameBufferYY,
                                FrameBufferCX, FrameBufferCY, int(TileOffset_24_15)}),
              (std::vector<int>{60, 99, 45, 74, 11, 12, 13}));
  }
}

// The magnified display of a 24-bit frame, panned so that its first pixel starts at every
// byte of a word, shows what the 32-bit frame shows.
TEST_F(CanvasView, TwentyFourBitDisplayEqualsThirtyTwoAtEveryBytePan) {
  setFrame(41, 30);  // 123-byte rows padded to 124
  setZoom(2);
  const std::vector<uint8_t> f32 = randomPixels(41 * 30, 21);
  const size_t row24 = px::rowBytes(41, 24);
  std::vector<uint8_t> f24(row24 * 30, 0);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 41; ++c)
      px::store24(&f24[size_t(r) * row24 + size_t(c) * 3], px::load32(&f32[(size_t(r) * 41 + c) * 4]));
  for (int16_t pan : {1, 2, 3}) {
    SCOPED_TRACE("pan " + std::to_string(pan));
    TilePanX = pan;
    TilePanY = 1;
    cpack(0);
    clear();
    PaintDisplayBuffer(f32.data(), TileCurrent, 32, 0, 1);
    std::vector<uint32_t> want = imageArea();
    cpack(0);
    clear();
    PaintDisplayBuffer(f24.data(), TileCurrent, 24, 0, 1);
    std::vector<uint32_t> got = imageArea();
    for (auto* v : {&want, &got})
      for (uint32_t& p : *v) p &= 0x00FFFFFF;
    EXPECT_TRUE(got == want);
    EXPECT_EQ(want[0], px::load32(&f32[(size_t(1) * 41 + size_t(pan)) * 4]) & 0x00FFFFFF);
  }
}

// A pan at the frame's far corner writes the frame's last column and row and reads nothing
// beyond the buffer (the sanitiser sees it): the view's spare pixel is cut at the frame.
TEST_F(CanvasView, MagnifiedDisplayAtTheFarCornerStaysInsideTheFrame) {
  setZoom(8);
  TilePanX = 20;
  TilePanY = 15;
  std::vector<uint8_t> exact(frame_.begin(), frame_.end());
  exact.shrink_to_fit();
  PaintDisplayBuffer(exact.data(), TileCurrent, 32, 0, 1);
  const std::vector<uint32_t> shown = imageArea();
  EXPECT_EQ(shown.back() & 0x00FFFFFF, px::load32(&exact[(size_t(29) * 40 + 39) * 4]) & 0x00FFFFFF);
}

TEST_F(CanvasView, PostDisplayWithNoPlanePreparedDrawsNothing) {
  std::vector<irisgl::GLCall> calls;
  irisgl::setCallLog(&calls);
  PaintPostDisplay();
  irisgl::setCallLog(nullptr);
  EXPECT_TRUE(calls.empty()) << calls.size() << " calls";
}

// In colour-index graphics the canvas window is opened by the first post-display, over the
// canvas area, and kept by the next.
TEST_F(CanvasView, ColourIndexCanvasWindowOpensOnceOnPostDisplay) {
  GraphicsRGB = 0;
  PaintGID = -1;
  PaintPostDisplay();
  ASSERT_NE(PaintGID, -1);
  const int32_t opened = PaintGID;
  PaintPostDisplay();
  EXPECT_EQ(PaintGID, opened);
  winclose(PaintGID);
  winset(gid_);
  PaintGID = -1;
}

// The z-buffer and back-buffer planes hold the buffers loaded into them, read back through
// readsource 3 and 2.
TEST_F(CanvasView, PlanesLoadWhatReadsourceReadsBack) {
  PaintMenu = 0;
  std::vector<uint8_t> zplane = randomPixels(40 * 30, 31), bplane = randomPixels(40 * 30, 32);
  PaintZDisplay = zplane.data();
  PaintBackDisplay = bplane.data();
  PaintPostDisplay();
  p_frontbufferActive();
  for (auto [source, plane] : {std::pair{SRC_ZBUFFER, &zplane}, std::pair{SRC_BACK, &bplane}}) {
    SCOPED_TRACE("source " + std::to_string(source));
    readsource(source);
    std::vector<uint32_t> raw(40 * 30);
    lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, raw.data());
    for (size_t i = 0; i < raw.size(); ++i)
      ASSERT_EQ(px::load32(reinterpret_cast<const uint8_t*>(&raw[i])) & 0x00FFFFFF,
                px::load32(&(*plane)[i * 4]) & 0x00FFFFFF)
          << "pixel " << i;
  }
}

// With the show on and the mask as the show, the back buffer's alpha is the mask's red byte.
TEST_F(CanvasView, BackBufferAlphaFollowsTheMaskOrIsHalf) {
  std::vector<uint8_t> mask = randomPixels(40 * 30, 41);
  PaintMask = mask.data();
  PaintBackDisplay = back_.data();
  PaintShow = 1;
  MaskMode = 0;
  struct Case {
    int32_t source, transparent;
  };
  for (Case k : {Case{0, 0}, Case{0, 1}, Case{2, 0}}) {
    SCOPED_TRACE("show source " + std::to_string(k.source) + " transparent " +
                 std::to_string(k.transparent));
    Keep<int32_t> kt{PaintShowTransp};
    PaintShowSource = k.source;
    PaintShowTransp = k.transparent;
    SetupBackBuffer();
    readsource(SRC_BACK);
    std::vector<uint32_t> raw(40 * 30);
    lrectread(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, raw.data());
    p_frontbufferActive();
    for (size_t i = 0; i < raw.size(); ++i) {
      const uint32_t got = px::load32(reinterpret_cast<const uint8_t*>(&raw[i]));
      const uint32_t red = px::red(px::load32(&mask[i * 4]));
      const uint32_t want = k.source != 0 ? 127 : k.transparent ? red >> 1 : red;
      ASSERT_EQ(px::alpha(got), want) << "pixel " << i;
      ASSERT_EQ(got & 0x00FFFFFF, px::load32(&back_[i * 4]) & 0x00FFFFFF) << "pixel " << i;
    }
  }
}

// On the library page the crop box is outlined in yellow where its values put it, inside the
// image or beyond it; the post-display hook is installed.
TEST_F(CanvasView, CropOutlineFollowsTheCropValues) {
  PaintMenu = 3;
  PaintWideScreen = 1;
  Keep<int32_t> kl{PaintCropLeftNumeric.Value}, kr{PaintCropRightNumeric.Value},
      kb{PaintCropBottomNumeric.Value}, kt{PaintCropTopNumeric.Value};
  struct Case {
    int32_t left, right, bottom, top;
  };
  for (Case k : {Case{2, 30, 3, 20}, Case{-10, 50, -5, 40}}) {
    SCOPED_TRACE("left " + std::to_string(k.left));
    PaintCropLeftNumeric.Value = k.left;
    PaintCropRightNumeric.Value = k.right;
    PaintCropBottomNumeric.Value = k.bottom;
    PaintCropTopNumeric.Value = k.top;
    scrmask(0, SW - 1, 0, SH - 1);
    PaintCanvasDisplay();
    EXPECT_EQ(MenuPostDisplayFunction, &PaintPostDisplay);
    scrmask(0, SW - 1, 0, SH - 1);
    const std::vector<uint32_t> s = screen(0, 0, SW - 1, SH - 1);
    const int x0 = PaintImageBufferX + k.left, x1 = PaintImageBufferX + k.right;
    const int y0 = PaintImageBufferY + k.bottom, y1 = PaintImageBufferY + k.top;
    auto at = [&](int x, int y) { return s[size_t(y) * SW + size_t(x)] & 0x00FFFFFF; };
    for (int x = x0; x <= x1; ++x) {
      EXPECT_EQ(at(x, y0), 0x0000FFFFu) << "bottom edge at " << x;
      EXPECT_EQ(at(x, y1), 0x0000FFFFu) << "top edge at " << x;
    }
    for (int y = y0; y <= y1; ++y) {
      EXPECT_EQ(at(x0, y), 0x0000FFFFu) << "left edge at " << y;
      EXPECT_EQ(at(x1, y), 0x0000FFFFu) << "right edge at " << y;
    }
  }
}

// The library page's canvas with its crop box, as the operator sees it.
TEST_F(CanvasView, CropOutlineOnTheLibraryPageLooksAsItShould) {
  PaintMenu = 3;
  PaintWideScreen = 1;
  Keep<int32_t> kl{PaintCropLeftNumeric.Value}, kr{PaintCropRightNumeric.Value},
      kb{PaintCropBottomNumeric.Value}, kt{PaintCropTopNumeric.Value};
  PaintCropLeftNumeric.Value = 4;
  PaintCropRightNumeric.Value = 47;
  PaintCropBottomNumeric.Value = -6;
  PaintCropTopNumeric.Value = 20;
  for (size_t i = 0; i < frame_.size(); i += 4)  // a smooth picture: a ramp in red and green
    px::store32(&frame_[i], px::pack(uint8_t(i / 4 % 40 * 6), uint8_t(i / 4 / 40 * 8), 96));
  PaintCanvasDisplay();
  gflush();
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/crop_outline.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, std::string(ZELKO_SOURCE_DIR) + "/tests/paint/golden/crop_outline.png"));
}

// ---------------------------------------------------------------------------------------------
// The palette items beside the canvas.

class PaletteItems : public CanvasView {
 protected:
  void SetUp() override {
    CanvasView::SetUp();
    data_ = randomPixels(PaletteDataBytes / 4, 61);
    Palette = data_.data();
    ButtonCanvasLeft = 10;
    ButtonCanvasRight = 29;
    ButtonCanvasBottom = 5;
    ButtonCanvasTop = 14;
  }
  Keep<uint8_t*> kpal{Palette};
  Keep<int16_t> kl{ButtonCanvasLeft}, kr{ButtonCanvasRight}, kb{ButtonCanvasBottom},
      kt{ButtonCanvasTop};
  Keep<MenuFunctionRecord*> kf{MenuFunction};
  std::vector<uint8_t> data_;
};

TEST_F(PaletteItems, PaletteAreaShowsTheImageAfterTheColourWordsAtFullAlpha) {
  PaletteDisplay();
  EXPECT_EQ(PaletteLeft, 10);
  EXPECT_EQ(PaletteTop, 14);
  const std::vector<uint32_t> s = screen(10, 5, 29, 14);
  const size_t row = px::rowBytes(20, 24);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 20; ++c)
      ASSERT_EQ(s[size_t(r) * 20 + size_t(c)],
                px::load24(&data_[1024 + size_t(r) * row + size_t(c) * 3]) | 0xFF000000)
          << "row " << r << " column " << c;
}

TEST_F(PaletteItems, BoxesShowTheirWordAndTheRampRunsFromWordOneToWordZero) {
  for (int32_t n : {0, 7, 255}) {
    SCOPED_TRACE("box " + std::to_string(n));
    MenuFunctionRecord item;
    item.Value = n;
    MenuFunction = &item;
    PaletteBoxDisplay();
    const uint32_t want = px::load32(&data_[size_t(n) * 4]) | 0xFF000000;
    for (uint32_t v : screen(10, 5, 29, 14)) ASSERT_EQ(v, want);
  }
  PaletteGraduatedBoxDisplay();
  EXPECT_EQ(PaintColorRight, 29);
  const uint32_t bottom = px::load32(&data_[4]), top = px::load32(&data_[0]);
  auto near = [](uint32_t a, uint32_t b, int within) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > within) return false;
    return true;
  };
  EXPECT_TRUE(near(screen(15, 5, 15, 5)[0], bottom, 16));
  EXPECT_TRUE(near(screen(15, 14, 15, 14)[0], top, 16));
}

TEST_F(PaletteItems, WipeTakesThePickedColourAndPutsThePaintColourBack) {
  Keep<uint32_t> kc{PaintColor}, ko{OldPaintColor}, kw{WipeColor}, ky{PaintColorYuv};
  Keep<int32_t> kd{PaintDelayPrepare}, kp{PaintPreparePending};
  OldPaintColor = 0x00102030;
  PaintColor = 0x00C0B0A0;
  // On the canvas page the buffers are prepared again for the new colour: deferred here, so
  // that the test needs no canvas buffers of its own.
  GraphicsRGB = 0;
  PaintDelayPrepare = 1;
  PaintPreparePending = 0;
  WipeColorAction();
  EXPECT_EQ(WipeColor, 0x00C0B0A0u);
  EXPECT_EQ(PaintColor, 0x00102030u);
  EXPECT_EQ(PaintColorYuv, RgbToYuvPack(0x00102030));
  EXPECT_EQ(PaintPreparePending, 1);
}

}  // namespace
