// The image viewer on a 1280 x 1024 off-screen screen: layouts, the home toggle, the key
// bindings, the option flags and the coordinate conversions.
#include "shell/viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "imgproc/ip_buffer.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "zevezazave/frameGeometry.h"

namespace {

// Written by the callbacks that SetUp installs; those lambdas capture nothing, so their results
// have to live at namespace scope. SetUp clears the three counters but not lastContextValue, which
// carries over from test to test.
int contextCalls = 0, moduleEvents = 0, moduleClicks = 0;
int32_t lastContextValue = -1;
// Storage behind IP_Buffer while the suite runs. Resizing it again could move the data and leave
// IP_Buffer dangling.
std::vector<uint8_t> scratch;

// The screen and frame globals the suite sets, as the suites after it expect them back.
struct ViewerGlobals {
  // The member initialisers do the saving: constructing an object copies the globals as they are
  // at that moment. A global added here must be added to restore() as well.
  decltype(GraphicsMaxX) maxX = GraphicsMaxX;
  decltype(GraphicsMaxY) maxY = GraphicsMaxY;
  decltype(GraphicsRGB) rgb = GraphicsRGB;
  decltype(GraphicsPixelAspectRatio) aspect = GraphicsPixelAspectRatio;
  decltype(MenuFrameCenterX) centreX = MenuFrameCenterX;
  decltype(MenuFrameCenterY) centreY = MenuFrameCenterY;
  decltype(FrameWidth) width = FrameWidth;
  decltype(FrameHeight) height = FrameHeight;
  decltype(FrameByteSize) bytes = FrameByteSize;
  decltype(Tiles) tiles = Tiles;
  decltype(FrameBufferX) x = FrameBufferX, y = FrameBufferY, xx = FrameBufferXX, yy = FrameBufferYY;
  // Just the pointer is saved, not the pixels it leads to.
  decltype(IP_Buffer) ip = IP_Buffer;
  // The shown viewer's frame rectangle: the graphics' frame mask takes it while it is set.
  decltype(ViewingFrameBufferX) vx = ViewingFrameBufferX, vy = ViewingFrameBufferY, vxx = ViewingFrameBufferXX,
                                vyy = ViewingFrameBufferYY;
  void restore() const {
    GraphicsMaxX = maxX, GraphicsMaxY = maxY, GraphicsRGB = rgb, GraphicsPixelAspectRatio = aspect;
    MenuFrameCenterX = centreX, MenuFrameCenterY = centreY;
    FrameWidth = width, FrameHeight = height, FrameByteSize = bytes, Tiles = tiles;
    FrameBufferX = x, FrameBufferY = y, FrameBufferXX = xx, FrameBufferYY = yy;
    IP_Buffer = ip;
    ViewingFrameBufferX = vx, ViewingFrameBufferY = vy, ViewingFrameBufferXX = vxx, ViewingFrameBufferYY = vyy;
  }
};

class ViewerTest : public ::testing::Test {
 protected:
  static inline ViewerGlobals saved_;
  static void SetUpTestSuite() {
    // The static object was first filled during program start-up. Taking a new copy here picks up
    // what earlier suites have set since then.
    saved_ = ViewerGlobals();
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    // The size has to be set before winopen opens the window on that screen.
    irisgl::setScreenSize(1280, 1024);
    prefposition(0, 1279, 0, 1023);
    noborder();
    gid_ = winopen("viewer");
    RGBmode();
    doublebuffer();
    gconfig();
    GraphicsMaxX = 1279;
    GraphicsMaxY = 1023;
    GraphicsRGB = 1;
    GraphicsPixelAspectRatio = 1;
    MenuFrameCenterX = 640;
    MenuFrameCenterY = 600;
    FrameWidth = 720;
    FrameHeight = 486;
    FrameByteSize = 720 * 486 * 3;
    Tiles = 0;
    // The 720 x 486 frame is centred on (640, 600): left 640 - 360 = 280, bottom 600 - 243 = 357.
    // The right and top edges are inclusive, hence 719 and 485, giving 999 and 842.
    FrameBufferX = 640 - 360;
    FrameBufferY = 600 - 243;
    FrameBufferXX = int16_t(FrameBufferX + 719);
    FrameBufferYY = int16_t(FrameBufferY + 485);
    scratch.resize(size_t(FrameByteSize));
    IP_Buffer = scratch.data();
  }
  // A screen of another size opens for a later suite only once no window is left.
  static void TearDownTestSuite() {
    winclose(gid_);
    saved_.restore();
  }
  static inline int32_t gid_ = 0;
  // A viewer is opened for each test, and the callbacks are installed on it afterwards. The
  // counters are cleared last, so that nothing called during the set-up is counted.
  void SetUp() override {
    viewer = ViewingOpen();
    ViewingSetContextFunction([](int32_t value, float) {
      contextCalls++;
      lastContextValue = value;
    });
    ViewingKeyboardSet(nullptr, [](int16_t) { moduleEvents++; });
    ViewingSetPCFunction([] { moduleClicks++; });
    contextCalls = moduleEvents = moduleClicks = 0;
  }
  // Key states outlive a test, and some tests end with keys held. Releasing them here keeps the
  // next test's keys from being taken as Ctrl or Shift combinations.
  void TearDown() override {
    for (Device d : {LEFTCTRLKEY, LEFTSHIFTKEY, SPACEKEY}) irisgl::detail::pushEvent(d, 0);
  }
  Viewer* viewer = nullptr;
};

// Both edges of the rectangle are inclusive, so the heights are 1023 - 78 + 1 = 946 and 1023 - 315
// + 1 = 709.
TEST_F(ViewerTest, TheTwoLayoutsOfAThousandLineScreen) {
  struct Case {
    int32_t index, bottom, height;
  } cases[] = {{0, 78, 946}, {1, 315, 709}};
  for (const auto& c : cases) {
    ViewingSetFrameBufferSilent(c.index);
    EXPECT_EQ(ViewingFrameBufferX, 0);
    EXPECT_EQ(ViewingFrameBufferXX, 1279);
    EXPECT_EQ(ViewingFrameBufferY, c.bottom);
    EXPECT_EQ(ViewingFrameBufferYY, 1023);
    EXPECT_EQ(ViewingFrameBufferHeight, c.height);
    EXPECT_EQ(ViewingFrameBufferWidth, 1280);
    EXPECT_EQ(ViewingWide, c.index == 1);
    // Despite its name, the silent call does reach the context function, with the layout's index
    // as the value.
    EXPECT_EQ(lastContextValue, c.index);
    // Without tiles the image is centred on the menu's frame centre.
    EXPECT_EQ(ViewingImageBufferX, 280);
    EXPECT_EQ(ViewingImageBufferY, 357);
    EXPECT_EQ(ViewingImageBufferXX, 999);
    EXPECT_EQ(ViewingFrameWidth, 720);
  }
  contextCalls = 0;
  // The loop above ended in layout 1, and the indexes on either side of the valid 0 and 1 must
  // leave it there.
  for (int32_t bad : {2, -1}) {
    ViewingSetFrameBuffer(bad);
    EXPECT_EQ(ViewingGetFrameBuffer(), 1) << bad;
  }
  EXPECT_EQ(contextCalls, 0) << "a refused layout tells nobody";
  ViewingToggleWide();
  EXPECT_EQ(ViewingGetFrameBuffer(), 0);
  EXPECT_EQ(contextCalls, 1);
}

TEST_F(ViewerTest, HomeTogglesBetweenTheHomeViewAndTheLastOther) {
  VuSetZoom(3);
  VuSetPan(5, 7);
  // Leaving zoom 3 and pan (5, 7) for home stores them, which is what the second call goes back
  // to.
  ViewingZoomHome();
  EXPECT_EQ(VuGetZoom(), 1);
  EXPECT_EQ(VuGetXPan(), 0);
  ViewingZoomHome();
  EXPECT_EQ(VuGetZoom(), 3);
  EXPECT_EQ(VuGetXPan(), 5);
  EXPECT_EQ(VuGetYPan(), 7);
  // Already home: the first call restores the saved view.
  VuSaveZoom();
  // The view stored is again zoom 3 with pan (5, 7). Home is then set by hand, so the next toggle
  // has to recognise it from the zoom and pan themselves.
  VuSavePan();
  VuSetZoom(1);
  VuSetPan(0, 0);
  ViewingZoomHome();
  EXPECT_EQ(VuGetZoom(), 3);
  EXPECT_EQ(VuGetYPan(), 7);
  ViewingZoomPlus();
  EXPECT_EQ(VuGetZoom(), 4);
  // Six steps down from 4 pass 1 and go on through 0 and -1 to -2. Below 1 the applied zoom is 1 /
  // (2 - zoom), so -2 gives 1/4.
  for (int i = 0; i < 6; ++i) ViewingZoomMinus();
  EXPECT_EQ(VuGetZoom(), -2) << "no bound";
  EXPECT_FLOAT_EQ(VuGetAppliedZoom(), 0.25f);
}

// Ctrl with Shift makes the arrows pan by 20, and Ctrl alone makes up and down zoom by one step.
// The remaining combinations, Home and A with Ctrl among them, must leave the view alone and reach
// the module once.
TEST_F(ViewerTest, KeysPanAndZoomWithCtrlAndGoToTheModuleOtherwise) {
  struct Case {
    bool ctrl, shift;
    int16_t device;
    float panX, panY, zoom;
    int module;
  } cases[] = {
      {true, true, LEFTARROWKEY, -20, 0, 1, 0}, {true, true, RIGHTARROWKEY, 20, 0, 1, 0},
      {true, true, UPARROWKEY, 0, 20, 1, 0},    {true, true, DOWNARROWKEY, 0, -20, 1, 0},
      {true, false, UPARROWKEY, 0, 0, 2, 0},    {true, false, DOWNARROWKEY, 0, 0, 0, 0},
      {true, true, HOMEKEY, 0, 0, 1, 1},        {true, false, AKEY, 0, 0, 1, 1},
      {false, false, UPARROWKEY, 0, 0, 1, 1},   {false, true, LEFTARROWKEY, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    VuSetZoom(1);
    VuSetPan(0, 0);
    moduleEvents = 0;
    // Both keys are pushed in every case, as 0 too, because a key held by the previous case stays
    // down until it is released.
    irisgl::detail::pushEvent(LEFTCTRLKEY, c.ctrl);
    irisgl::detail::pushEvent(LEFTSHIFTKEY, c.shift);
    ViewingEvent(c.device);
    EXPECT_EQ(VuGetXPan(), c.panX) << c.device << " ctrl " << c.ctrl << " shift " << c.shift;
    EXPECT_EQ(VuGetYPan(), c.panY) << c.device;
    EXPECT_EQ(VuGetZoom(), c.zoom) << c.device;
    EXPECT_EQ(moduleEvents, c.module) << c.device;
  }
}

TEST_F(ViewerTest, WindowAndImageCoordinates) {
  ViewingSetFrameBufferSilent(1);
  VuSetZoom(1);
  VuSetPan(0, 0);
  float ix, iy;
  EXPECT_EQ(ViewingWindowToImage(ViewingImageBufferX, ViewingImageBufferY, &ix, &iy), 1);
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(iy, 0);
  // One pixel left of the image the result is 0, yet the coordinate is still written, as -1.
  EXPECT_EQ(ViewingWindowToImage(int16_t(ViewingImageBufferX - 1), ViewingImageBufferY, &ix, &iy), 0);
  EXPECT_EQ(ix, -1);
  int16_t x, y;
  ViewingImageToWindow(719, 485, &x, &y);
  EXPECT_EQ(x, ViewingImageBufferXX);
  EXPECT_EQ(y, ViewingImageBufferYY);
  // At zoom 2 about the image centre, the image's centre stays where it was.
  VuSetZoom(2);
  // Image pixel (360, 243) lies at 280 + 360 = 640 and 357 + 243 = 600 when unzoomed, and zoom 2
  // must keep it there.
  ViewingImageToWindow(360, 243, &x, &y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 600);
  // Layout 1 starts at row 315 and ends at column 1279, so half a pixel below or one column beyond
  // is already outside.
  EXPECT_TRUE(ViewingInside(0, 315));
  EXPECT_FALSE(ViewingInside(0, 314.5f));
  EXPECT_FALSE(ViewingInside(1280, 500));
  int32_t fc, fr, lc, lr;
  EXPECT_EQ(ViewingGetClipping(&fc, &fr, &lc, &lr), 1);
  EXPECT_EQ(lc - fc + 1, 640) << "half the width of a 1280-pixel window at zoom 2";
}

// The steps run on one viewer and build on each other, so their order matters. Flags 7, 8 and 9
// replace one another's option, a second 9 switches its option off again, and option D stays set
// from flag 10 to the end.
TEST_F(ViewerTest, FlagsSetModesAndOptions) {
  struct Step {
    int32_t flag;
    int32_t raster, outline, a, b, c, d, anamorphic;
  } steps[] = {
      {5, 2, 1, 0, 0, 0, 0, 0}, {4, 0, 1, 0, 0, 0, 0, 0}, {6, 0, 1, 0, 0, 0, 0, 0},
      {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 1, 0, 0, 0, 0, 0}, {7, 0, 1, 1, 0, 0, 0, 0},
      {8, 0, 1, 0, 1, 0, 0, 0}, {9, 0, 1, 0, 0, 1, 0, 0}, {9, 0, 1, 0, 0, 0, 0, 0},
      {10, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 0, 1, 1}, {12, 0, 1, 0, 0, 0, 1, 1},
      {0, 0, 1, 0, 0, 0, 1, 0},
  };
  for (const auto& s : steps) {
    ViewingFlag = s.flag;
    ViewingSetFlag();
    EXPECT_EQ(viewer->LastFlag, s.flag);
    EXPECT_EQ(VuCurrent->RasterMode, s.raster) << s.flag;
    EXPECT_EQ(viewer->Outline, s.outline) << s.flag;
    EXPECT_EQ(viewer->OptionA, s.a) << s.flag;
    EXPECT_EQ(viewer->OptionB, s.b) << s.flag;
    EXPECT_EQ(viewer->OptionC, s.c) << s.flag;
    EXPECT_EQ(viewer->OptionD, s.d) << s.flag;
    EXPECT_EQ(viewer->Anamorphic, s.anamorphic) << s.flag;
    EXPECT_EQ(VuCurrent->Anamorphic, s.anamorphic) << s.flag;
  }
  EXPECT_EQ(contextCalls, 0) << "flags 0 and 1 do not tell the module";
  // The last step left the viewer's own flag at 0, so a stray 99 in the global must be replaced by
  // that 0.
  ViewingFlag = 99;
  ViewingDraw(0);
  EXPECT_EQ(ViewingFlag, 0) << "a redraw shows the viewer's own flag";
}

TEST_F(ViewerTest, SpaceWithShiftIsAPressForTheModule) {
  irisgl::detail::pushEvent(SPACEKEY, 1);
  irisgl::detail::pushEvent(LEFTSHIFTKEY, 1);
  ViewingPC();
  EXPECT_EQ(moduleClicks, 1);
  EXPECT_EQ(ViewingSpacePan, 0);
}

TEST_F(ViewerTest, BackColourWithoutFullColour) {
  viewer->BackColor = 0x00A0B0C0;
  EXPECT_EQ(ViewingGetBackColor(), 0x00A0B0C0u);
  GraphicsRGB = 0;
  // Each byte's high four bits fill both of its halves: A0 becomes AA, B0 becomes BB, C0 becomes
  // CC.
  EXPECT_EQ(ViewingGetBackColor(), 0x00AABBCCu);
  // GraphicsRGB is set once for the suite, so later tests rely on this being put back.
  GraphicsRGB = 1;
}

// A text edit opened on a module's page takes the characters typed until it ends, also after
// the viewer is redrawn in the meantime (a menu redraw, or a zoom key) by a display function
// that installs the module's key handlers again.
TEST_F(ViewerTest, AnOpenTextEditKeepsTheCharactersAcrossAViewerRedraw) {
  // Static, so that the handler can count without a capture; `install` must stay capture-free to
  // be passed as the display function.
  static int moduleChars = 0;
  const auto install = [] { ViewingKeyboardSet([](int16_t) { moduleChars++; }, [](int16_t) {}); };
  ViewingSetDisplayFunction(install);
  enum Redraw { None, Menu, Zoom };
  struct Case {
    bool edit;
    Redraw redraw;
  } cases[] = {{false, None}, {false, Menu}, {false, Zoom}, {true, None}, {true, Menu}, {true, Zoom}};
  // The status an edit ends is the case's own: none is left from another test's edit.
  KeyboardMenuStatus = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "edit " << c.edit << " redraw " << c.redraw);
    // The previous case ended with KeyboardClear, so the module's handlers have to be installed
    // anew.
    install();
    moduleChars = 0;
    char text[16] = "";
    TextFieldRecord field{text, 16, 0, nullptr};
    int32_t status = 0;
    if (c.edit) {
      // As a pick on the field does: the handlers are cleared and the editor installed.
      KeyboardEditAbort();
      KeyboardEditInit(&field, &status);
    }
    if (c.redraw == Menu) ViewingDisplay();
    // Ctrl with the up arrow is a zoom step, which redraws the viewer. Ctrl is released before the
    // character is typed, so that it arrives as a plain one.
    if (c.redraw == Zoom) {
      irisgl::detail::pushEvent(LEFTCTRLKEY, 1);
      ViewingEvent(UPARROWKEY);
      irisgl::detail::pushEvent(LEFTCTRLKEY, 0);
    }
    // The character must arrive in exactly one place: in the text while an edit is open, at the
    // module's handler otherwise.
    KeyboardInput('i');
    EXPECT_STREQ(text, c.edit ? "i" : "");
    EXPECT_EQ(moduleChars, c.edit ? 0 : 1);
    EXPECT_EQ(status, c.edit ? 1 : 0) << "an edit is still open";
    // The editor was given the addresses of `field` and `status`, which end with this pass, so it
    // has to be removed first.
    KeyboardClear();
    KeyboardMenuStatus = nullptr;  // `status` ends with the case
  }
  VuSetZoom(1);
}

}  // namespace
