// Reel layout and drawing through a recording cell hook: the layout from a menu item, the
// cells P(c, f) puts on the reel, both wraps, the mirrored order of the soft-edit display,
// centring, clip cycling, transition steps on a desktop reel and on the soft-edit reel, the
// player following a release of the soft-edit reel, the jog rows' held Alt, the incremental
// scroll giving the same picture as a full redraw, positions on a reel longer than the 32-bit range, the
// off-screen image following a change of the reels a menu shows, and a frame's cell drawn
// again from the store after its reel is laid out at another size.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "desktop_fixture.h"
#include "desktop/play.h"
#include "desktop/softedit.h"
#include "frames/frames.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/screen.h"
#include "tests/support/frame_screen.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameGeometry.h"

namespace {

struct Cell {
  ClipStruct* clip;
  int32_t index;
  int16_t x, y;
  bool operator==(const Cell&) const = default;
};
std::vector<Cell> Drawn;

// A cell in a colour of its own, so that pictures can be compared.
uint32_t CellColour(const ClipStruct* clip, int32_t index) {
  const uint32_t c = uint32_t(reinterpret_cast<uintptr_t>(clip) >> 4);
  return 0xFF000000u | ((c * 2654435761u + uint32_t(index) * 40503u) & 0xFFFFFF);
}

void RecordCell(ClipRecord* clip, int32_t index, int16_t reel, int32_t, float, int16_t x, int16_t y, int32_t,
                int32_t) {
  Drawn.push_back({clip, index, x, y});
  cpack(CellColour(clip, index));
  rectfi(x, y, x + Reel[reel].FrameWidth - 1, y + Reel[reel].FrameHeight - 1);
}

class ReelDisplayTest : public DesktopFixture {
 protected:
  static void SetUpTestSuite() {
    prefposition(0, 639, 0, 479);
    irisgl::setScreenSize(640, 480);
    window = winopen("reels");
    RGBmode();
    doublebuffer();
    gconfig();
    ortho2(-0.5f, 639.5f, -0.5f, 479.5f);
    maxX = GraphicsMaxX;
    maxY = GraphicsMaxY;
    initFlag = GraphicsInitFlag;
    GraphicsMaxX = 639;
    GraphicsMaxY = 479;
    GraphicsInitFlag = 1;
  }
  // The graphics go back as they were: with the start-up flag left set, a later capture's
  // reel redraw showed its last message again; the window kept the screen at this size.
  static void TearDownTestSuite() {
    GraphicsInitFlag = initFlag;
    GraphicsMaxX = maxX;
    GraphicsMaxY = maxY;
    winclose(window);
    window = 0;
  }
  static inline int32_t window = 0, initFlag = 0;
  static inline int32_t maxX = 0, maxY = 0;
  void SetUp() override {
    DesktopFixture::SetUp();
    Drawn.clear();
    ShellNeighbours.FramesKelmariDisplay = RecordCell;
    ProxyWidth = 180;
    ProxyHeight = 144;
    GraphicsAlpha = 1;
    SoftEditMenuEnabled = 0;
    MenuColors[1].Display = 0xFF202020;
  }
  void TearDown() override {
    ShellNeighbours.FramesKelmariDisplay = nullptr;
    SoftEditMenuEnabled = 0;
    DesktopFixture::TearDown();
  }
  // Lays reel `reel` out from an item of the given rectangle.
  static void layOut(int16_t reel, int16_t x, int16_t y, int16_t w, int16_t h) {
    static MenuFunctionRecord row = [] {
      MenuFunctionRecord r;
      r.Name = "Reel";
      r.Kind = MENU_BUTTON;
      return r;
    }();
    MenuItemRecord item{};
    item.Function = &row;
    item.Bits = ITEM_OWN_VALUE;
    item.OwnValue = reel;
    item.ScreenX = x, item.ScreenY = y, item.Width = w, item.Height = h;
    MenuItem = &item;
    ReelDisplayInit();
    MenuItem = nullptr;
  }
  // Every cell with P in the drawn range, by the formula.
  static std::vector<Cell> expected(int16_t reel) {
    const ReelRecord& r = Reel[reel];
    const int32_t s = r.Vertical ? r.FrameHeight : r.FrameWidth, t = s + r.FrameGap;
    const int32_t farEdge = r.Vertical ? r.Y1 : r.X1, limit = r.Vertical ? r.Y2 : r.X2 + 30;
    std::vector<Cell> cells;
    int32_t before = 0;
    for (int16_t c = 0; c < r.ClipCount; ++c) {
      ClipStruct* rec = Clip[reel][c];
      for (int32_t f = 0; f < rec->Frames; ++f) {
        const int32_t p = r.Scroll - before - t * f;
        if (p < farEdge - s) return cells;
        if (p >= limit) continue;
        const int32_t index = SoftEditMenuEnabled ? rec->Frames - f - 1 : f;
        if (r.Vertical) cells.push_back({rec, index, r.X1, int16_t(p)});
        else cells.push_back({rec, index, int16_t(p), r.Y1});
      }
      before += t * rec->Frames + r.ClipGap;
    }
    return cells;
  }
  static std::vector<uint32_t> zRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    std::vector<uint32_t> px(size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1));
    readsource(SRC_ZBUFFER);
    lrectread(x1, y1, x2, y2, px.data());
    readsource(SRC_AUTO);
    return px;
  }
  static std::vector<uint32_t> zPicture(int16_t reel) {
    const ReelRecord& r = Reel[reel];
    return zRect(r.X1, r.Y1, r.X2, r.Y2);
  }
};

TEST_F(ReelDisplayTest, LayoutFromTheMenuItem) {
  struct Case {
    const char* name;
    int16_t w, h;
    int32_t alpha;
    float scale;
    int16_t frameWidth, frameHeight, clipGap, frameGap, home, y1;
    int32_t vertical;
  };
  const Case cases[] = {
      {"Vertical90", 90, 400, 1, 0.5f, 90, 72, 18, 1, 263, 100, 1},
      {"Horizontal72", 500, 72, 1, 0.5f, 90, 72, 45, 2, 304, 100, 0},
      {"HorizontalWithoutAlphaLeavesTheLabelRow", 500, 85, 0, 0.5f, 90, 72, 45, 2, 304, 113, 0},
  };
  for (const Case& k : cases) {
    GraphicsAlpha = k.alpha;
    layOut(2, 100, 100, k.w, k.h);
    const ReelRecord& r = Reel[2];
    EXPECT_FLOAT_EQ(r.Scale, k.scale) << k.name;
    EXPECT_EQ(r.FrameWidth, k.frameWidth) << k.name;
    EXPECT_EQ(r.FrameHeight, k.frameHeight) << k.name;
    EXPECT_EQ(r.ClipGap, k.clipGap) << k.name;
    EXPECT_EQ(r.FrameGap, k.frameGap) << k.name;
    EXPECT_EQ(r.Home, k.home) << k.name;
    EXPECT_EQ(r.Y1, k.y1) << k.name;
    EXPECT_EQ(r.Vertical, k.vertical) << k.name;
    EXPECT_EQ(r.Visible, 1) << k.name;
  }
  ReelSetDefaultVisibility(2, 0);
  layOut(2, 100, 100, 90, 400);
  EXPECT_EQ(Reel[2].Visible, 0);
  ReelSetDefaultVisibility(25, 0);  // ignored
}

TEST_F(ReelDisplayTest, CellsFallWhereTheFormulaPutsThem) {
  for (bool vertical : {true, false}) {
    SetUp();
    if (vertical) layOut(1, 40, 20, 90, 400);
    else layOut(1, 20, 300, 600, 72);
    fill(1, 1, 3);
    fill(1, 1, 5);
    fill(1, 1, 2);
    for (int32_t scroll : {int32_t(Reel[1].Home), Reel[1].Home + 150, Reel[1].Home + 700}) {
      Reel[1].Scroll = scroll;
      Drawn.clear();
      ReelDisplay(1);
      EXPECT_EQ(Drawn, expected(1)) << vertical << " " << scroll;
      EXPECT_FALSE(Drawn.empty());
      EXPECT_EQ(Reel[1].Dirty, 0);
    }
    // The mirrored order of the soft-edit display.
    SoftEditMenuEnabled = 1;
    Reel[1].Scroll = Reel[1].Home + 150;
    Drawn.clear();
    ReelDisplay(1);
    EXPECT_EQ(Drawn, expected(1)) << vertical;
    EXPECT_EQ(Drawn.front().index, Drawn.front().clip->Frames - 1 - 0);
    TearDown();
  }
}

TEST_F(ReelDisplayTest, BothWraps) {
  layOut(1, 40, 20, 90, 400);  // vertical: S 72, T 73
  fill(1, 2, 3);
  const ReelRecord& r = Reel[1];
  const int32_t total = 2 * (73 * 3 + r.ClipGap);
  // The first frame wholly past the far edge: the last frame enters at the near edge.
  Reel[1].Scroll = r.Y1 - 72;
  ReelDisplay(1);
  EXPECT_EQ(r.Scroll, r.Y2 - r.ClipGap - 72 - 1 - 1 + total);
  ASSERT_FALSE(Drawn.empty());
  EXPECT_EQ(Drawn.front().clip, Clip[1][1]);
  EXPECT_EQ(Drawn.front().index, 2);
  EXPECT_EQ(Drawn.front().y, r.Y2 - 1);
  EXPECT_EQ(Drawn, expected(1));
  // Everything past the near edge: the first frame enters at the far edge.
  Drawn.clear();
  Reel[1].Scroll = r.Y2 + total + 1000;
  ReelDisplay(1);
  EXPECT_EQ(r.Scroll, r.Y1 - 72 + 1);
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0], (Cell{Clip[1][0], 0, r.X1, int16_t(r.Y1 - 71)}));
}

TEST_F(ReelDisplayTest, CentringAndFindingTheCentreAreInverses) {
  layOut(3, 40, 20, 90, 400);
  fill(3, 1, 4);
  fill(3, 1, 1);
  fill(3, 1, 6);
  for (int16_t c = 0; c < 3; ++c)
    for (int32_t f = 0; f < Clip[3][c]->Frames; ++f) {
      ReelDoCenterClip(3, c, f);
      EXPECT_EQ(ClipGetFramePosition(3, c, f), Reel[3].Home) << c << " " << f;
      int16_t clip = -1;
      int32_t frame = -1;
      ASSERT_TRUE(GetCenterClipAndFrame(3, &clip, &frame)) << c << " " << f;
      EXPECT_EQ(clip, c);
      EXPECT_EQ(frame, f);
      ReelFindCenterClip(3);
      EXPECT_EQ(DestinationClip, c) << f;
      EXPECT_EQ(DestinationFrame, f) << c;
    }
  // A frame past the end of a clip is placed as its last frame; centring clamps the same way.
  EXPECT_EQ(ClipGetFramePosition(3, 0, 99), ClipGetFramePosition(3, 0, 3));
  EXPECT_EQ(ClipGetFramePosition(3, 9, 0), ClipGetFramePosition(3, 2, 0));
  ReelDoCenterClip(3, 2, 50);
  EXPECT_EQ(ClipGetFramePosition(3, 2, 5), Reel[3].Home);
  // Before the first frame the centre is clip 0, frame 0.
  Reel[3].Scroll = Reel[3].Home - 100;
  ReelFindCenterClip(3);
  EXPECT_EQ(DestinationClip, 0);
  EXPECT_EQ(DestinationFrame, 0);
  int16_t clip;
  int32_t frame;
  EXPECT_FALSE(GetCenterClipAndFrame(3, &clip, &frame));
  // With the soft-edit display the frame nearest the start is each clip's last.
  SoftEditMenuEnabled = 1;
  ReelDoCenterClip(3, 2, 0);
  ReelFindCenterClip(3);
  EXPECT_EQ(DestinationClip, 2);
  EXPECT_EQ(DestinationFrame, 5);
  // An empty reel.
  ReelFindCenterClip(4);
  EXPECT_EQ(DestinationClip, -1);
  EXPECT_EQ(ClipGetFramePosition(4, 0, 0), Reel[4].Home);
}

TEST_F(ReelDisplayTest, ClipCycling) {
  layOut(3, 40, 20, 90, 400);
  fill(3, 3, 2);
  auto centredClip = [] {
    int16_t clip = -1;
    int32_t frame = -1;
    return GetCenterClipAndFrame(3, &clip, &frame) && frame == 0 ? clip : int16_t(-1);
  };
  ReelDoCenterClip(3, 0, 1);
  CenterNextClip(3);
  EXPECT_EQ(centredClip(), 1);
  CenterNextClip(3);
  EXPECT_EQ(centredClip(), 2);
  CenterNextClip(3);  // past the end
  EXPECT_EQ(Reel[3].Scroll, Reel[3].Home + 3 * ReelClipSpan(3, 0));
  CenterNextClip(3);
  EXPECT_EQ(centredClip(), 0);
  // Inside a clip the previous step goes to that clip's start, at its start to the one before.
  ReelDoCenterClip(3, 2, 1);
  CenterPreviousClip(3);
  EXPECT_EQ(centredClip(), 2);
  CenterPreviousClip(3);
  EXPECT_EQ(centredClip(), 1);
  CenterPreviousClip(3);
  EXPECT_EQ(centredClip(), 0);
  CenterPreviousClip(3);  // from the first clip's start: past the end
  EXPECT_EQ(Reel[3].Scroll, Reel[3].Home + 3 * ReelClipSpan(3, 0));
}

TEST_F(ReelDisplayTest, IncrementalScrollGivesTheFullPicture) {
  for (bool vertical : {true, false}) {
    SetUp();
    if (vertical) layOut(1, 40, 20, 90, 400);
    else layOut(1, 20, 300, 600, 72);
    fill(1, 1, 4);
    fill(1, 1, 7);
    ReelDoCenterClip(1, 0, 0);
    ReelUpdate(1);
    const int32_t t = ReelFrameStep(1);
    for (int32_t delta : {5, 300, -2, -500, 73, 1, -1000}) {
      int32_t left = delta;
      while (left != 0) {
        const int32_t step = ReelMove(1, left);
        ASSERT_NE(step, 0);
        ASSERT_LE(std::abs(step), t);
        left -= step;
      }
      const std::vector<uint32_t> moved = zPicture(1);
      ReelUpdate(1);
      EXPECT_EQ(moved, zPicture(1)) << vertical << " " << delta;
    }
    TearDown();
  }
  EXPECT_EQ(ReelMove(9, 10), 0);  // an empty reel
}

// The same walk on the soft-edit reel, which shows its clip last frame first: there the
// walk starts from the player's frame and the frame reached is the one centred.
TEST_F(ReelDisplayTest, TransitionNavigationAndItsWraps) {
  const int32_t savedMode = PlayMenuMode;
  PlayMenuMode = 0;
  for (const bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft-edit reel" : "desktop reel");
    const int16_t reel = soft ? SoftEditReel : 3;
    layOut(reel, 40, 20, 90, 400);
    fill(reel, 1, 10);
    fill(reel, 1, 1);
    ClipStruct* rec = Clip[reel][0];
    rec->Frame[3].State = 0x40;          // a stop
    rec->Frame[6].State = 0x20 | 0x80;   // a stop
    rec->Frame[8].State = 0x20;          // not a stop alone
    SoftEditMenuEnabled = soft;
    auto show = [&](int32_t frame) {
      ReelDoCenterClip(reel, 0, soft ? 9 - frame : frame);
      PlayFrameNumeric.Value = frame;
    };
    auto centred = [&] {
      int16_t clip = -1;
      int32_t frame = -1;
      GetCenterClipAndFrame(reel, &clip, &frame);
      return std::pair<int16_t, int32_t>(clip, soft && clip == 0 ? 9 - frame : frame);
    };
    struct Case {
      int32_t from, forwards, to;
    };
    for (Case k : {Case{0, 1, 3}, Case{3, 1, 6}, Case{6, 1, 9}, Case{9, 1, 0}, Case{8, 0, 6}, Case{6, 0, 3},
                   Case{3, 0, 0}, Case{2, 0, 0}, Case{0, 0, 9}}) {
      show(k.from);
      ReelNavigateTransition(reel, k.forwards);
      EXPECT_EQ(centred(), std::make_pair(int16_t(0), k.to)) << k.from << " " << k.forwards;
    }
    if (!soft) {
      // A one-frame clip steps to the next clip instead.
      ReelDoCenterClip(3, 1, 0);
      ReelNavigateTransition(3, 1);
      EXPECT_EQ(Reel[3].Scroll, Reel[3].Home + ReelClipSpan(3, 0) + ReelClipSpan(3, 1));
    }
  }
  PlayMenuMode = savedMode;
}

// Letting go of the soft-edit reel after dragging it (no frame picked) or scrubbing a frame
// in place (one picked) puts the player on the frame then centred.
TEST_F(ReelDisplayTest, ReleasingTheSoftEditReelMovesThePlayersFrame) {
  const int32_t savedMode = PlayMenuMode;
  PlayMenuMode = 0;
  layOut(SoftEditReel, 40, 20, 90, 400);
  fill(SoftEditReel, 1, 10);
  SoftEditMenuEnabled = 1;
  MenuFunctionRecord row{};
  row.Name = "Reel";
  row.Kind = MENU_BUTTON;
  MenuItemRecord item{};
  item.Function = &row;
  item.Bits = ITEM_OWN_VALUE;
  item.OwnValue = SoftEditReel;
  item.ScreenX = 40, item.ScreenY = 20, item.Width = 90, item.Height = 400;
  auto centred = [] {
    ReelFindCenterClip(SoftEditReel);
    return DestinationFrame;
  };
  for (const int32_t picking : {0, 1}) {
    SCOPED_TRACE(picking ? "scrubbed in place" : "dragged");
    GraphicsInitFlag = picking;
    ReelDoCenterClip(SoftEditReel, 0, 9 - 2);
    PlayFrameNumeric.Value = 2;
    ASSERT_EQ(centred(), 2);
    PickItem = &item;
    PointerX = 100, PointerY = 200;
    PointerReProcess(100, int16_t(200 + 3 * ReelFrameStep(SoftEditReel)));  // one pressed read, then release
    CheckReel();
    PickItem = nullptr;
    const int32_t now = centred();
    EXPECT_NE(now, 2);
    EXPECT_EQ(PlayFrameNumeric.Value, now);
  }
  GraphicsInitFlag = 1;
  PlayMenuMode = savedMode;
}

// The jog rows step to the next transition with Alt held, to the next clip without it,
// reading the key on each repetition while the pen stays down: the mask of the last read
// says otherwise. The pause between repetitions is the test's.
TEST_F(ReelDisplayTest, JogReadsAltOnEachRepetition) {
  layOut(3, 40, 20, 90, 400);
  fill(3, 1, 10);
  fill(3, 1, 1);
  Clip[3][0]->Frame[3].State = 0x40;  // a transition stop
  using Place = std::pair<int16_t, int32_t>;
  struct Case {
    const char* name;
    int32_t stale;             // the mask as last read
    std::vector<int16_t> alt;  // the Alt key held at each repetition, 0: none
    std::vector<Place> want;   // the centred clip and frame after each
  };
  static const Case* now = nullptr;
  static std::vector<Place> got;
  static Place (*const centred)() = [] {
    int16_t clip = -1;
    int32_t frame = -1;
    GetCenterClipAndFrame(3, &clip, &frame);
    return Place(clip, frame);
  };
  const Case cases[] = {
      {"Alt held, the mask read without it", 0, {LEFTALTKEY}, {{0, 3}}},
      {"Alt let go, the mask read with it", 4, {0}, {{1, 0}}},
      {"Alt let go during the repeat", 0, {RIGHTALTKEY, 0}, {{0, 3}, {1, 0}}},
  };
  long (*const savedNap)(long) = PointerNap;
  // Between repetitions: the place reached, then the pen and the key of the next one.
  PointerNap = [](long) -> long {
    got.push_back(centred());
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    irisgl::detail::pushEvent(RIGHTALTKEY, 0);
    const size_t next = got.size();
    const bool more = next < now->alt.size();
    irisgl::detail::pushEvent(LEFTMOUSE, more ? 1 : 0);
    if (more && now->alt[next]) irisgl::detail::pushEvent(Device(now->alt[next]), 1);
    return 0;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    now = &k;
    got.clear();
    ReelDoCenterClip(3, 0, 0);
    KeyboardStatus = k.stale;
    if (k.alt[0]) irisgl::detail::pushEvent(Device(k.alt[0]), 1);
    ReelNavigate(3, 1);
    EXPECT_EQ(got, k.want);
    EXPECT_EQ(centred(), k.want.back());
    irisgl::detail::pushEvent(LEFTALTKEY, 0);
    irisgl::detail::pushEvent(RIGHTALTKEY, 0);
  }
  PointerNap = savedNap;
  irisgl::detail::pushEvent(LEFTMOUSE, 0);
  KeyboardStatus = 0;
}

// A horizontal reel (step 102) whose first clip has 21,100,000 frames, as a Repeat of a
// 21,100-frame clip 1000 times leaves it: the clip spans more than 2^31 pixels. Its entries
// are never read. Positions past the 32-bit range saturate, and the centre is found on
// the frame nearest the reel's home.
class LongReel : public DesktopFixture {
 protected:
  static constexpr int32_t Long = 21100 * 1000, Home = 270, Step = 102;
  static constexpr int64_t Span = int64_t(Step) * Long + 50;  // clip 0 with its gap
  void SetUp() override {
    DesktopFixture::SetUp();
    fill(2, 3, 1);
    ReelRecord& r = Reel[2];
    r.Vertical = 0, r.FrameWidth = 100, r.FrameHeight = 80, r.FrameGap = 2, r.ClipGap = 50;
    r.X1 = 20, r.X2 = 619, r.Y1 = 100, r.Y2 = 171, r.Home = Home;
    Clip[2][0]->Frames = Long;
  }
  void TearDown() override {
    Clip[2][0]->Frames = 1;  // the entries it really has, which the deletion reads
    DesktopFixture::TearDown();
  }
  static int64_t scroll() { return Reel[2].Scroll; }
};

TEST_F(LongReel, PositionsPastTheInt32RangeSaturate) {
  constexpr int32_t inRange = Home + Step * 20000000;  // clip 0, frame 20,000,000 centred
  struct Case {
    const char* what;
    int32_t scroll;
    int64_t (*act)();
    int64_t want;
  } cases[] = {
      {"centring a frame in range", 0, [] { ReelDoCenterClip(2, 0, 20000000); return scroll(); },
       inRange},
      {"centring the clip after it", 0, [] { ReelDoCenterClip(2, 1, 0); return scroll(); },
       INT32_MAX},
      {"placing a frame after it", 0, [] { ClipSetFramePosition(2, 2, 0, Home); return scroll(); },
       INT32_MAX},
      {"the next clip", inRange, [] { CenterNextClip(2); return scroll(); }, INT32_MAX},
      {"the previous clip from the end", INT32_MAX, [] { CenterPreviousClip(2); return scroll(); },
       Home},
      {"the start wrap", -181, [] { ReelMove(2, 1); return scroll(); }, INT32_MAX},
      {"dragging on past the end", INT32_MAX, [] { return int64_t(ReelMove(2, Step)); }, 0},
      {"dragging back from the end", INT32_MAX, [] { ReelMove(2, -Step); return scroll(); },
       INT32_MAX - Step},
      {"where the clip after it lies", inRange, [] { return int64_t(ClipGetFramePosition(2, 1, 0)); },
       inRange - Span},
      {"where it lies with clip 0 at home", Home, [] { return int64_t(ClipGetFramePosition(2, 1, 0)); }, INT32_MIN},
      {"whether it is on screen", Home, [] { return int64_t(ClipFrameOnScreen(2, 2, 0)); }, 0},
  };
  for (const Case& k : cases) {
    Reel[2].Scroll = k.scroll;
    EXPECT_EQ(k.act(), k.want) << k.what;
  }
  // The centre, exactly for a Scroll in range and within a step of home for a saturated one.
  for (int32_t scroll : {inRange, INT32_MAX}) {
    Reel[2].Scroll = scroll;
    int16_t clip = -1;
    int32_t frame = -1;
    ASSERT_TRUE(GetCenterClipAndFrame(2, &clip, &frame)) << scroll;
    EXPECT_EQ(clip, 0) << scroll;
    const int32_t at = ClipGetFramePosition(2, 0, frame);
    EXPECT_TRUE(at >= Home && at < Home + Step) << scroll << ": frame " << frame << " at " << at;
    ReelFindCenterClip(2);
    EXPECT_EQ(DestinationClip, 0) << scroll;
    EXPECT_LT(std::abs(ClipGetFramePosition(2, 0, DestinationFrame) - Home), Step) << scroll;
    if (scroll == inRange) {
      EXPECT_EQ(frame, 20000000);
      EXPECT_EQ(DestinationFrame, 20000000);
    }
  }
}

}  // namespace

// The desktop shows reels 0 to 2; a menu showing only reels 0 and 1 (as the Audio menu
// does) must not keep reel 2's picture under its buttons, the desktop shown again draws
// reel 2 again, and a reel shown elsewhere leaves nothing where it was. A cleared picture
// that lay over another reel has that reel drawn again.
TEST_F(ReelDisplayTest, PicturesOfReelsAMenuNoLongerShowsAreCleared) {
  using Place = std::array<int16_t, 5>;  // reel, x, y, width, height
  auto menu = [](std::initializer_list<Place> reels) {
    ReelReset();
    for (const Place& p : reels) layOut(p[0], p[1], p[2], p[3], p[4]);
  };
  // The screen's reel pass, as the program wires it.
  ShellNeighbourHooks& hooks = ShellNeighbours;
  const ShellNeighbourHooks saved = hooks;
  hooks.ReelReDraw = &ReelReDraw;
  hooks.ReelsVisible = ReelsVisible;
  hooks.ReelDisplayAll = ReelDisplayAll;
  hooks.ReelRedrawChanged = ReelRedrawChanged;
  const Place r0{0, 20, 300, 600, 72}, r1{1, 20, 200, 600, 72}, r2{2, 20, 100, 600, 72};
  for (int16_t r : {0, 1, 2}) fill(r, 2, 4);
  menu({r0, r1, r2});
  ReelReDraw = 1;
  DisplayReels();
  const std::vector<uint32_t> empty = zRect(20, 20, 619, 91);
  std::vector<uint32_t> shown[3];
  for (int16_t r : {0, 1, 2}) shown[r] = zPicture(r);
  EXPECT_NE(shown[2], empty);  // no early return: the hooks go back at the end

  menu({r0, r1});
  Drawn.clear();
  DisplayReels();
  EXPECT_EQ(zRect(20, 100, 619, 171), empty);
  EXPECT_TRUE(Drawn.empty());  // the reels still shown are where they were
  EXPECT_EQ(zPicture(0), shown[0]);
  EXPECT_EQ(zPicture(1), shown[1]);

  menu({r0, r1, r2});
  DisplayReels();
  EXPECT_EQ(zPicture(2), shown[2]);
  for (const Cell& c : Drawn) EXPECT_TRUE(c.clip == Clip[2][0] || c.clip == Clip[2][1]);

  menu({r0, r1, {2, 20, 10, 600, 72}});
  DisplayReels();
  EXPECT_EQ(zRect(20, 100, 619, 171), empty);
  const std::vector<uint32_t> moved = zPicture(2);
  ReelUpdate(2);
  EXPECT_EQ(moved, zPicture(2));

  // Reel 1 over the lower part of reel 0, then gone.
  menu({r0, {1, 20, 260, 600, 72}});
  DisplayReels();
  menu({r0});
  DisplayReels();
  EXPECT_EQ(zPicture(0), shown[0]);
  EXPECT_EQ(zRect(20, 260, 619, 299), zRect(20, 100, 619, 139));
  hooks = saved;
}

namespace {

// The real cell drawing over a file volume of 64 x 48 frames with 32 x 24 proxies, drawn into
// the front buffer. The one frame is white on its left half and black on its right.
class ReelCellScale : public VolumeFixture {
 protected:
  static void SetUpTestSuite() {
    prefposition(0, 639, 0, 479);
    irisgl::setScreenSize(640, 480);
    window = winopen("cells");
    RGBmode();
    singlebuffer();
    gconfig();
    frontbuffer(TRUE);
    ortho2(-0.5f, 639.5f, -0.5f, 479.5f);
    maxX = GraphicsMaxX, maxY = GraphicsMaxY;
    GraphicsMaxX = 639, GraphicsMaxY = 479;
  }
  static void TearDownTestSuite() {
    GraphicsMaxX = maxX, GraphicsMaxY = maxY;
    frontbuffer(FALSE);
    winclose(window);
    window = 0;
  }
  static inline int32_t window = 0, maxX = 0, maxY = 0;

  void SetUp() override {
    VolumeFixture::SetUp();
    const std::string device = dir.path + "/volume", clips = dir.path + "/clips";
    mkdir(clips.c_str(), 0700);
    ASSERT_EQ(OpenVolume(device.c_str(), uint64_t(16) << 20, 1, 1), 0);
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 60 * 40, uint32_t(GetVolumeHeaderDiskBlockSize()), 64,
                               48, 3, 1.0f, 0.5f, 3, 0),
              0);
    ASSERT_EQ(OpenPartition(0), 0);
    FrameStoreScreen();
    FramesSetGeometry(1);
    ASSERT_EQ(Proxys, 1);
    ASSERT_EQ(ProxyWidth, 32);
    ASSERT_EQ(ProxyHeight, 24);
    pool.assign(size_t(FramePageSize), 0);
    cells.assign(size_t(720) * 288 * 4, 0);
    savedIp = IP_Buffer, savedProxy = ProxyBuffer;
    savedAspect = ProxyAspectEnable, savedAlpha = GraphicsAlpha;
    IP_Buffer = pool.data();
    ProxyBuffer = cells.data();
    ProxyAspectEnable = 0;
    GraphicsAlpha = 1;
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c) picture[size_t(y * 64 + x) * 3 + size_t(c)] = x < 32 ? 255 : 0;
    frame = allocFreeFrame();
    WriteFrame(frame, picture.data());

    ReelInit();
    ShellNeighbours.FramesKelmariDisplay = FramesKelmariDisplay;
    ShellNeighbours.CurrentKelmariProxy = &CurrentKelmariProxy;
    clip = ReelDoAllocateClip(0, 1, -1);
    ASSERT_NE(clip, nullptr);
    clip->Frame[0].No = frame;
  }
  void TearDown() override {
    if (clip) clip->Frame[0].No = FrameBlack;  // the volume goes with the test
    while (Reel[0].ClipCount) ClipDoDelete(0, int16_t(Reel[0].ClipCount - 1));
    ReelInit();
    ShellNeighbours.FramesKelmariDisplay = nullptr;
    ShellNeighbours.CurrentKelmariProxy = nullptr;
    CurrentKelmariProxy = -1;
    IP_Buffer = savedIp, ProxyBuffer = savedProxy;
    ProxyAspectEnable = savedAspect, GraphicsAlpha = savedAlpha;
    VolumeFixture::TearDown();
  }

  static void layOut(int16_t x, int16_t y, int16_t w, int16_t h) {
    static MenuFunctionRecord row = [] {
      MenuFunctionRecord r;
      r.Name = "Reel";
      r.Kind = MENU_BUTTON;
      return r;
    }();
    MenuItemRecord item{};
    item.Function = &row;
    item.Bits = ITEM_OWN_VALUE;
    item.OwnValue = 0;
    item.ScreenX = x, item.ScreenY = y, item.Width = w, item.Height = h;
    MenuItem = &item;
    ReelDisplayInit();
    MenuItem = nullptr;
  }
  // Reel 0 drawn on a cleared screen with its one frame at home; the inside of that cell.
  static std::vector<uint32_t> drawnCell() {
    ReelRecord& r = Reel[0];
    r.Scroll = r.Home;
    cpack(0xFF404040);
    clear();
    ReelDisplay(0);
    gflush();
    const int x = r.Vertical ? r.X1 : r.Home, y = r.Vertical ? r.Home : r.Y1;
    std::vector<uint32_t> px(size_t(r.FrameWidth - 2) * size_t(r.FrameHeight - 2));
    readsource(SRC_FRONT);
    lrectread(int16_t(x + 1), int16_t(y + 1), int16_t(x + r.FrameWidth - 2), int16_t(y + r.FrameHeight - 2),
              px.data());
    readsource(SRC_AUTO);
    for (uint32_t& p : px) p &= 0xFFFFFF00u;  // the colour, without the alpha the screen keeps
    return px;
  }

  std::vector<uint8_t> pool, cells;
  void *savedIp = nullptr, *savedProxy = nullptr;
  int32_t savedAspect = 0, savedAlpha = 0;
  int32_t frame = -1;
  ClipStruct* clip = nullptr;
};

// Another menu lays the reel out at another size (the desktop's reels, the Image page's, the
// vertical ones): the frame drawn last before is the first drawn after, and its cell must show
// the picture at the new size, as a cell read afresh does, not the image kept for the old one.
TEST_F(ReelCellScale, ACellDrawnAfterALayoutAtAnotherSizeIsReadAgain) {
  using Place = std::array<int16_t, 4>;  // x, y, width, height
  struct Case {
    const char* what;
    Place before, after;
    int16_t w, h;  // the cell after
  } cases[] = {
      {"a lower horizontal reel", {0, 300, 600, 48}, {0, 100, 600, 24}, 32, 24},
      {"a higher horizontal reel", {0, 100, 600, 24}, {0, 300, 600, 48}, 64, 48},
      {"a vertical reel", {0, 300, 600, 24}, {0, 100, 48, 300}, 48, 36},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CurrentKelmariProxy = -1;
    layOut(k.before[0], k.before[1], k.before[2], k.before[3]);
    drawnCell();
    ASSERT_EQ(CurrentKelmariProxy, frame);
    layOut(k.after[0], k.after[1], k.after[2], k.after[3]);
    ASSERT_EQ(Reel[0].FrameWidth, k.w);
    ASSERT_EQ(Reel[0].FrameHeight, k.h);
    const std::vector<uint32_t> shown = drawnCell();
    CurrentKelmariProxy = -1;
    const std::vector<uint32_t> fresh = drawnCell();
    // The fresh cell holds the picture: white on the left of every row, black on the right.
    const size_t across = size_t(k.w - 2);
    for (size_t row = 0; row < fresh.size() / across; ++row) {
      ASSERT_EQ(fresh[row * across], 0xFFFFFF00u) << "row " << row;
      ASSERT_EQ(fresh[row * across + across - 1], 0u) << "row " << row;
    }
    int differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != fresh[i];
    EXPECT_EQ(differ, 0) << "of " << shown.size() << " pixels differ from the cell read afresh";
  }
}

// A soft-edit reel never laid out gives no frame back: the transition step leaves the player
// on the frame it reached itself.
class SoftReelWithoutLayout : public DesktopFixture {};

TEST_F(SoftReelWithoutLayout, ATransitionStepMovesThePlayer) {
  const int32_t savedMode = PlayMenuMode;
  PlayMenuMode = 0;
  fill(SoftEditReel, 1, 10);
  ASSERT_LE(ReelFrameStep(SoftEditReel), 0);
  Clip[SoftEditReel][0]->Frame[3].State = 0x40;
  SoftEditMenuEnabled = 1;
  PlayFrameNumeric.Max = 9;
  PlayFrameNumeric.Value = 0;
  ReelNavigateTransition(SoftEditReel, 1);  // the hot key's two calls
  SoftEditUpdateViewer();
  SoftEditMenuEnabled = 0;
  PlayMenuMode = savedMode;
  EXPECT_EQ(PlayFrameNumeric.Value, 3);
}

}  // namespace
