// The paint keyboard: typed characters and special keys, with the modifiers held as the
// graphics layer's button state, against the paint state each changes; the held toggles act
// once however long they are held; the flipbook keys park the pictures they name in the
// frame store and read them back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/buffers.h"
#include "paint/controls.h"
#include "paint/parked.h"
#include "paint/cursor.h"
#include "paint/geometry.h"
#include "paint/modes.h"
#include "paint/paint_keys.h"
#include "paint/palette.h"
#include "paint/rubber.h"
#include "paint/runs.h"
#include "paint/show.h"
#include "platform/irisgl/internal.h"
#include "shell/cursor.h"
#include "shell/pointer.h"
#include "imgproc/ip.h"
#include "platform/irisgl/retrace.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/frame_screen.h"
#include "tests/paint/gl_calls.h"

namespace {

using frame_screen::Bytes;
using paint_test::Keep;

// What a case types: a character, or a device with the modifiers held meanwhile.
struct Press {
  int16_t character = 0;
  int16_t device = 0;
  std::vector<Device> held = {};
};

class PaintKeys : public frame_screen::FrameScreen {
 protected:
  PaintKeys() : FrameScreen(64, 48) {}
  Keep<int32_t> kset{PaintSet}, kprev{PaintPreviousSet}, kedit{PaintSetEditFlag}, kdel{PaintDelayPrepare},
      kpend{PaintPreparePending}, kenable{PaintCursor}, ktr{PaintShowTransp}, kmm{MaskMode}, kshow{PaintShow},
      kswy{SwipeY}, kregen{paintGeometryRegen}, kpd{PointerDevice};
  Keep<int16_t> kcx{PaintCursorX}, kcy{PaintCursorY};
  Keep<NumericRecord> ksize{BrushSizeNumeric};
  Keep<PaintContext> kc1{gPaintContext[0]}, kc2{gPaintContext[1]}, kc3{gPaintContext[2]};
  Keep<void (*)()> kidle{PaintKeyIdle};
  Keep<long (*)(long)> knap{PaletteNap};
  Keep<uint8_t*> kp1{PaintPrevious1}, kfront{PaintFront};
  static inline int polls = 0, releaseAt = 0;
  static inline Device heldKey = 0;
  Bytes previous_, front_;

  void SetUp() override {
    FrameScreen::SetUp();
    polls = 0, releaseAt = 0, heldKey = 0;
    // A held key is let go at the poll releaseAt; a loop polling past it is a fault.
    PaintKeyIdle = [] {
      ++polls;
      if (polls == releaseAt && heldKey) irisgl::detail::pushEvent(heldKey, 0);
      ASSERT_LE(polls, 1000) << "the key handler polls a released key";
    };
    PaletteNap = [](long) { return 0L; };
    previous_ = uniform(0xFF102030);
    PaintPrevious1 = previous_.data();
    front_ = uniform(0xFF405060);
    PaintFront = front_.data();
    p_setCursorEnable(1);
    PaintShowTransp = 0, MaskMode = 0, PaintShow = 0, PointerDevice = -1;
    // Set 2 carries a brush size of its own.
    p_getPaintContext(&gPaintContext[0]);
    gPaintContext[1] = gPaintContext[2] = gPaintContext[0];
    gPaintContext[1].brushSize = 99;
    BrushSizeNumeric.Value = 5;
  }
  void TearDown() override {
    for (Device d : {LEFTCTRLKEY, LEFTSHIFTKEY, RKEY, HKEY, TKEY, F1KEY}) irisgl::detail::pushEvent(d, 0);
    FrameScreen::TearDown();
  }
  void type(const Press& p) {
    for (Device d : p.held) irisgl::detail::pushEvent(d, 1);
    if (p.character)
      PaintKeyCharacter(p.character);
    else
      PaintKeyDevice(p.device);
    for (Device d : p.held) irisgl::detail::pushEvent(d, 0);
  }
};

TEST_F(PaintKeys, EachKeyChangesWhatItNamesAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void()> before;
    Press press;
    std::function<void()> check;
  } cases[] = {
      {"the selected set's digit does not reload it",
       [] { PaintSet = 2, PaintPreviousSet = 1; },
       {'2'},
       [] {
         EXPECT_EQ(BrushSizeNumeric.Value, 5);
         EXPECT_EQ(PaintPreviousSet, 1);
       }},
      {"another digit selects that set",
       [] { PaintSet = 1, PaintPreviousSet = 1; },
       {'2'},
       [] {
         EXPECT_EQ(PaintSet, 2);
         EXPECT_EQ(PaintPreviousSet, 2);
         EXPECT_EQ(BrushSizeNumeric.Value, 99);
       }},
      {"a digit beyond the sets does nothing", [] { PaintSet = 1, PaintPreviousSet = 1; }, {'6'},
       [] { EXPECT_EQ(PaintSet, 1); }},
      {"r does nothing", [] {}, {'r'}, [] { EXPECT_EQ(PaintCursor, 1); }},
      {"R takes the paint cursor away", [] {}, {'R'}, [] { EXPECT_EQ(PaintCursor, 0); }},
      {"R off the paint page does nothing", [] { PaintMenu = 1; }, {'R'}, [] { EXPECT_EQ(PaintCursor, 1); }},
      {"w does nothing in RGB graphics", [] { PaintDelayPrepare = 1; }, {'w'},
       [] { EXPECT_EQ(PaintDelayPrepare, 1); }},
      {"w toggles the deferred preparation in colour-index graphics",
       [] { GraphicsRGB = 0, PaintDelayPrepare = 1; },
       {'W'},
       [] { EXPECT_EQ(PaintDelayPrepare, 0); }},
      {"the grave accent changes the layout", [] { SwipeY = 0; }, {'`'}, [] { EXPECT_EQ(SwipeY, 1); }},
      {"the backslash changes the layout", [] { SwipeY = 1; }, {'\\'}, [] { EXPECT_EQ(SwipeY, 0); }},
      {"the paint cursor toggle held 50 polls toggles once",
       [] { heldKey = HKEY, releaseAt = 50, irisgl::detail::pushEvent(HKEY, 1); },
       {0, HKEY},
       [] {
         EXPECT_EQ(p_getCursorEnable(), 0);
         EXPECT_EQ(polls, 50);
       }},
      {"the transparency toggle held 50 polls toggles once",
       [] { heldKey = TKEY, releaseAt = 50, irisgl::detail::pushEvent(TKEY, 1); },
       {0, TKEY},
       [] {
         EXPECT_EQ(PaintShowTransp, 1);
         EXPECT_EQ(polls, 50);
       }},
      {"the regeneration toggle acts on the graphics pages only", [] { paintGeometryRegen = 1; }, {0, RKEY},
       [] { EXPECT_EQ(paintGeometryRegen, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    polls = 0, releaseAt = 0, heldKey = 0;
    PaintMenu = 0, GraphicsRGB = 1;
    PaintCursor = 1, PaintCursorX = 20, PaintCursorY = 20;
    p_setCursorEnable(1);
    c.before();
    type(c.press);
    c.check();
  }
}

// F1 (device 146): with Ctrl nothing is shown; with Shift the preview of a source is drawn and
// the canvas drawn back (two pictures written); alone the previous picture is shown until
// every one of the six keys is up. The left button is the tablet pen's tip and shows nothing;
// the other buttons show nothing with the mouse as the pointer.
TEST_F(PaintKeys, TheFirstFunctionKeyPreviewsOrShowsThePreviousPictureByItsModifiers) {
  struct Case {
    int16_t device;
    std::vector<Device> held;
    int32_t pointer;
    size_t pictures;
    bool previous;
  } cases[] = {{F1KEY, {LEFTCTRLKEY}, -1, 0, false}, {F1KEY, {RIGHTCTRLKEY}, -1, 0, false},
               {F1KEY, {LEFTSHIFTKEY}, -1, 2, false}, {F1KEY, {}, -1, 1, true},
               {LEFTMOUSE, {}, -1, 0, false},         {MIDDLEMOUSE, {}, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.device << ", " << c.held.size() << " held, pointer " << c.pointer);
    PointerDevice = c.pointer;
    fillPlane(SRC_FRONT, uniform(0xFF000000));
    fillPlane(SRC_BACK, uniform(0xFF000000));
    paint_test::Calls calls;
    type({0, c.device, c.held});
    EXPECT_EQ(calls.count("lrectwrite"), c.pictures);
    EXPECT_EQ(at(readPlane(SRC_FRONT), 100) == 0xFF102030u, c.previous);
  }
  // The middle and right buttons show the second and third pictures with the tablet.
  for (auto [device, picture] : {std::pair{MIDDLEMOUSE, &PaintPrevious2}, std::pair{RIGHTMOUSE, &PaintPrevious3}}) {
    SCOPED_TRACE(device);
    Keep<uint8_t*> kept{*picture};
    Bytes other = uniform(0xFF0A0B0C);
    *picture = other.data();
    PointerDevice = -1;
    fillPlane(SRC_FRONT, uniform(0xFF000000));
    type({0, int16_t(device)});
    EXPECT_EQ(at(readPlane(SRC_FRONT), 100), 0xFF0A0B0Cu);
  }
  // Alone and held: the picture stays until the key is let go.
  irisgl::detail::pushEvent(F1KEY, 1);
  heldKey = F1KEY, releaseAt = 7, polls = 0;
  type({0, F1KEY});
  EXPECT_EQ(polls, 7);
}

// The flipbook keys in paint on a film clip of three frames: "f" parks the mask alone in its
// frame, "F" the save picture, the saved mask and the mask; each reads back what it parked. A
// retrace clock of the test's paces the play.
class FlipbookKeys : public paint_clips::PaintClipFixture {
 protected:
  static inline double now = 0;
  static double retrace() { return now; }
  static void reach(int64_t period) { now = double(period); }
  void SetUp() override {
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    now = 1000;
    irisgl::setRetraceSource(retrace, reach);
  }
  void TearDown() override {
    irisgl::setRetraceSource(nullptr);
    PaintClipFixture::TearDown();
  }
  static bool sameColours(const uint8_t* a, const uint8_t* b) {
    const uint32_t mask = ~(uint32_t(0xFF) << (8 * IpChannelByte(IP_ALPHA, 4)));
    for (size_t i = 0; i < size_t(FramePixelSize); ++i) {
      uint32_t x = 0, y = 0;
      std::memcpy(&x, a + 4 * i, 4);
      std::memcpy(&y, b + 4 * i, 4);
      if ((x & mask) != (y & mask)) return false;
    }
    return true;
  }
};

TEST_F(FlipbookKeys, SmallFParksOnlyTheMaskAndCapitalFAllThree) {
  inputs(PAINT_FRONT_CLIP, 3);
  enter(1);
  ASSERT_NE(PaintMask, nullptr);
  struct Case {
    int16_t key;
    bool parked[3];  // save, saved mask, mask: data frames 0, 1, 2
  } cases[] = {{'f', {false, false, true}}, {'F', {true, true, true}}};
  uint8_t** buffers[3] = {&PaintSave, &PaintMaskSave, &PaintMask};
  int32_t* flags[3] = {&PaintSaveInMemory, &PaintMaskSaveInMemory, &PaintMaskInMemory};
  Picture marker = picture(0x77);
  Picture stored(marker.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.key)));
    std::vector<std::vector<uint8_t>> held(3);
    for (int k = 0; k < 3; ++k) {
      WriteFrame(k, marker.data());
      held[k].resize(size_t(FrameBufferSize));
      for (size_t i = 0; i < held[k].size(); ++i) held[k][i] = uint8_t(i * (k + 3) + 40 * k);
      std::memcpy(*buffers[k], held[k].data(), held[k].size());
      *flags[k] = 1;
    }
    PaintKeyCharacter(c.key);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      ReadFrame(k, stored.data());
      EXPECT_EQ(std::memcmp(stored.data(), marker.data(), bytes()) != 0, c.parked[k]);
      if (c.parked[k]) {
        EXPECT_TRUE(sameColours(*buffers[k], held[k].data()));
        EXPECT_EQ(*flags[k], 1);
      }
    }
  }
}

}  // namespace
