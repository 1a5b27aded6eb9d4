// The schematic view drawn in an off-screen window under a camera whose world unit is one
// pixel: the links and discs as the graphics layer's call log records them (each link in its
// own frame: a line from the parent along x, then its chevron), and the pixels where the
// frame, the width or the dash of a line matters.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "channels/chCamera.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "scene/coSchematic.h"
#include "scene_fixture.h"

namespace {

// Unequal to the other colours tested here, and its green 0x40 and blue 0x80 keep it out of the
// range that the shadow check further down counts as dark.
constexpr uint32_t Background = 0x00804020;
// Packed as cpack takes them, with red in the lowest byte, so 0x00ffff is red plus green. The
// alpha byte is left off because Links and Pixels mask it away before comparing.
constexpr uint32_t Black = 0x000000, White = 0xffffff, Yellow = 0x00ffff, Grey = 0x5f5f5f;

using Point = std::pair<double, double>;

// One link as logged: the colour it was drawn in, its line's far end and its chevron.
struct Link {
  // Alpha is masked off, so this compares directly with the colour constants above.
  uint32_t colour;
  // In the link's own frame the parent is the origin and the child lies along x, so x is the
  // length of the line and y is 0.
  Point end;
  std::vector<Point> chevron;
};

// Gives each test a window, a camera and a database tied to it. A test builds nodes with Node and
// Link, then looks at the result in one of two ways: Record with Links or Discs for the logged
// calls, or Pixels with At, Near and CountInBox for the image.
class SchematicTest : public SceneTest {
 protected:
  static constexpr int W = 256, H = 192;
  void SetUp() override {
    SceneTest::SetUp();
    unsetenv("DISPLAY");
    unsetenv("ZELKO_EVENTS");
    OpenWindow();
    // A fatal failure here skips the test body, but googletest still runs TearDown, which is why
    // TearDown checks gid before closing the window.
    ASSERT_GT(gid, 0);
    camera = ChCameraAllocate();
    ChCameraSetViewport(camera, 0, W - 1, 0, H - 1);
    // The half-unit margins put whole world coordinates on pixel centres: a node at (40, 100) has
    // its centre in pixel (40, 100), so tests can use the same numbers for both.
    ChCameraSetOrtho(camera, 0, -0.5f, W - 0.5f, -0.5f, H - 0.5f, -1000, 1000);
    CoDatabaseSetCamera(db, camera);
    // Arrow direction and font are set without naming a database, so they outlast a test. They are
    // set here and again in TearDown to keep one test's choice out of the next.
    CoSchematicSetArrowsDown(1);
    CoSchematicSetFontHandle(nullptr);
  }
  void TearDown() override {
    // The log points at a vector local to a test or to Record, so it must not stay set once that
    // vector is gone.
    irisgl::setCallLog(nullptr);
    CoSchematicSetArrowsDown(1);
    CoSchematicSetFontHandle(nullptr);
    // Undoes the narrow range that PointerAt gives the two valuators.
    setvaluator(MOUSEX, 0, -32768, 32767);
    setvaluator(MOUSEY, 0, -32768, 32767);
    ChCameraDispose(&camera);
    if (gid > 0) winclose(gid);
    SceneTest::TearDown();
  }

  void OpenWindow() {
    irisgl::setScreenSize(W, H);
    // With the window's corner at the screen's origin, the pointer's screen coordinates are also
    // window coordinates, and through the camera world coordinates too.
    prefposition(0, W - 1, 0, H - 1);
    noborder();
    gid = winopen("schematic");
    RGBmode();
    singlebuffer();
    gconfig();
  }

  CoNode* Node(const char* name, int16_t x, int16_t y) {
    CoNode* n = Make(name);
    n->PosX = x;
    n->PosY = y;
    return n;
  }
  // Inside the class this function hides the struct of the same name, hence the "struct Link"
  // spelled out below. It returns void because ASSERT_EQ needs to return without a value.
  static void Link(CoNode* parent, CoNode* child) { ASSERT_EQ(CoNodeAddChild(parent, child), 1); }

  // The drawing's graphics calls.
  std::vector<irisgl::GLCall> Record() {
    // The log is on for the draw alone, so calls made while setting up a test never show up in the
    // result.
    std::vector<irisgl::GLCall> calls;
    irisgl::setCallLog(&calls);
    CoSchematicDraw(db);
    irisgl::setCallLog(nullptr);
    return calls;
  }
  // Rebuilds the links in two passes: first each bgnline to endline run is gathered with the
  // colour in force at its start, then a run of two points followed by a run of three is taken as
  // a line and its chevron. Other runs are passed over.
  static std::vector<struct Link> Links(const std::vector<irisgl::GLCall>& calls) {
    std::vector<std::vector<Point>> lines;
    std::vector<uint32_t> colours;
    uint32_t colour = 0;
    bool open = false;
    for (const auto& c : calls) {
      if (c.name == "cpack") colour = uint32_t(c.args[0]) & 0xffffff;
      // The commas keep all three actions under the one condition, so lines and colours grow
      // together and share their indices.
      if (c.name == "bgnline") lines.emplace_back(), colours.push_back(colour), open = true;
      if (c.name == "endline") open = false;
      // Vertices sent outside a line, such as those of a filled shape, are ignored.
      if (c.name == "v2f" && open) lines.back().push_back({c.args[0], c.args[1]});
    }
    std::vector<struct Link> out;
    // Written as i + 1 < size because size() - 1 would wrap around to a huge value when no line
    // was logged.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].size() == 2 && lines[i + 1].size() == 3) {
        EXPECT_EQ(lines[i][0], Point(0, 0));
        out.push_back({colours[i], lines[i][1], lines[i + 1]});
        // Steps over the chevron, which belongs to the link just stored.
        ++i;
      }
    return out;
  }
  // The name colour and the outline colour of every disc drawn, in order.
  static std::vector<std::pair<uint32_t, uint32_t>> Discs(const std::vector<irisgl::GLCall>& calls) {
    // A disc is recognised by its grey fill: the colour set just before it is the name's and the
    // one just after is the outline's. This relies on the order name, fill, outline; a change to
    // that order in the drawing breaks the pairing.
    std::vector<uint32_t> packs;
    for (const auto& c : calls)
      if (c.name == "cpack") packs.push_back(uint32_t(c.args[0]));
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = 1; i + 1 < packs.size(); ++i)
      if (packs[i] == 0xff5f5f5f) out.push_back({packs[i - 1], packs[i + 1]});
    return out;
  }

  // The pixels of a drawing, without alpha.
  std::vector<uint32_t> Pixels() {
    // Painting the background first makes untouched pixels recognisable, and wipes what an earlier
    // call in the same test drew.
    cpack(Background);
    clear();
    CoSchematicDraw(db);
    gflush();
    std::vector<uint32_t> raw(size_t(W) * H), out(raw.size());
    // Fills the buffer row by row from the bottom, so row y starts at y * W, as At expects.
    lrectread(0, 0, W - 1, H - 1, raw.data());
    for (size_t i = 0; i < raw.size(); ++i)
      out[i] = px::load32(reinterpret_cast<const uint8_t*>(&raw[i])) & 0xffffff;
    return out;
  }
  // There is no range check: x must lie in 0 to 255 and y in 0 to 191. Near also reads the
  // neighbours, so its centre has to stay one pixel inside those limits.
  static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + size_t(x)]; }
  // Whether a pixel of the colour lies within one pixel of (x, y).
  static bool Near(const std::vector<uint32_t>& p, int x, int y, uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(p, x + dx, y + dy) == colour) return true;
    return false;
  }
  // Both corners belong to the box, so a box from 144 to 250 is 107 pixels wide.
  static int CountInBox(const std::vector<uint32_t>& p, int x0, int y0, int x1, int y1, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += match(At(p, x, y));
    return n;
  }

  void PointerAt(int x, int y) {
    setvaluator(MOUSEX, short(x), 0, W - 1);
    setvaluator(MOUSEY, short(y), 0, H - 1);
  }

  int32_t gid = 0;
  ChCameraStruct* camera = nullptr;
};

// The chevron's tip is at half the length, with legs ending 8 units from it along the link and 4
// to each side. For 80 units the tip is at 40 and the legs end at 32 with arrows down, 48 with
// arrows up. The diagonal is a 3-4-5 triangle times 32: 96 and 128 give 160. In the last case the
// difference of 40000 does not fit in the int16_t of the positions.
TEST_F(SchematicTest, LinksAreDrawnFromTheParentWithAChevronAtTheMiddle) {
  struct Case {
    const char* what;
    int16_t px, py, cx, cy;
    int32_t arrowsDown;
    bool drawn;
    double length, back;  // where the chevron's legs end along the link
  } cases[] = {
      {"50 units: too short", 0, 0, 50, 0, 1, false, 0, 0},
      {"71 units: too short", 0, 0, 0, -71, 1, false, 0, 0},
      {"72 units: long enough", 0, 0, 0, 72, 1, true, 72, 28},
      {"80 units, arrows down", 0, 0, 80, 0, 1, true, 80, 32},
      {"80 units, arrows up", 0, 0, 80, 0, 0, true, 80, 48},
      {"diagonal 96, 128", 10, 10, 106, 138, 1, true, 160, 72},
      {"boxes 40000 apart keep their distance", 20000, 0, -20000, 0, 1, true, 39680, 19832},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database per case leaves one link to find. The new one has no camera until it is
    // given the fixture's, and without a camera nothing is drawn.
    CoDatabaseDispose(&db);
    db = CoDatabaseAllocate();
    CoDatabaseSetCamera(db, camera);
    CoNode* parent = Node("parent", c.px, c.py);
    CoNode* child = Node("child", c.cx, c.cy);
    Link(parent, child);
    CoSchematicSetArrowsDown(c.arrowsDown);
    const auto links = Links(Record());
    if (!c.drawn) {
      EXPECT_TRUE(links.empty());
      continue;
    }
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].colour, Black);
    EXPECT_EQ(links[0].end, Point(c.length, 0));
    const std::vector<Point> chevron = {{c.back, 4}, {c.length / 2, 0}, {c.back, -4}};
    EXPECT_EQ(links[0].chevron, chevron);
  }
}

// The leftward link is 160 long, so its tip is at 200 - 80 = 120 and its legs end at x 128, rows
// 156 and 164. The leg passes (126, 163) on the way, which is the pixel tested; (114, 163) is its
// mirror image about the tip.
TEST_F(SchematicTest, LinksRunTowardTheChildOnScreen) {
  // Leftward along row 160: the chevron's tip is at 120, its legs end on the parent's side.
  CoNode* p = Node("p", 200, 160);
  CoNode* c = Node("c", 40, 160);
  Link(p, c);
  // Up and right along 96, 128 from (150, 10): 60 units out lies (186, 58).
  CoNode* q = Node("q", 150, 10);
  CoNode* d = Node("d", 246, 138);
  Link(q, d);
  std::vector<uint32_t> pixels = Pixels();
  EXPECT_TRUE(Near(pixels, 100, 160, Black) && Near(pixels, 140, 160, Black));
  EXPECT_TRUE(Near(pixels, 126, 163, Black) && Near(pixels, 126, 157, Black));
  EXPECT_FALSE(Near(pixels, 114, 163, Black) || Near(pixels, 114, 157, Black));
  // The direction is (0.6, 0.8), so 60 units out is (150 + 36, 10 + 48) and the middle, 80 out, is
  // (198, 74).
  EXPECT_TRUE(Near(pixels, 186, 58, Black) && Near(pixels, 198, 74, Black));
  // Swapping sine and cosine would give the direction (0.8, 0.6), which puts 60 units out at (198,
  // 46).
  EXPECT_FALSE(Near(pixels, 198, 46, Black)) << "the link turned by the other angle";

  // Arrows up put the legs on the child's side.
  CoSchematicSetArrowsDown(0);
  pixels = Pixels();
  EXPECT_TRUE(Near(pixels, 114, 163, Black) && Near(pixels, 114, 157, Black));
  EXPECT_FALSE(Near(pixels, 126, 163, Black) || Near(pixels, 126, 157, Black));
}

TEST_F(SchematicTest, PartLinksAreThickAndLinksIntoFoldsDashed) {
  // Three horizontal links of 144 units on rows 40, 100 and 160: plain, part and into a fold.
  CoNode* a = Node("a", 40, 40);
  CoNode* b = Node("b", 184, 40);
  Link(a, b);
  CoNode* owner = Node("owner", 40, 100);
  CoNode* part = Node("part", 184, 100);
  Link(owner, part);
  CoNodeSetPart(owner, part);
  CoNode* folded = Node("folded", 184, 160);
  CoNode* inside = Node("inside", 230, 130);
  Link(folded, inside);
  CoNode* other = Node("other", 40, 160);
  // The fold is the first parent of this child because it was linked first, so the child counts as
  // folded away and this link is drawn to the fold instead, along row 160.
  Link(other, inside);
  CoNodeFlag(folded, COLLAPSED);
  const std::vector<uint32_t> pixels = Pixels();
  auto lit = [&](int y) {
    int n = 0;
    // These 24 columns hold nothing but the line: the parent's outline ends at 40 + 32 = 72, and
    // the chevron starts at 104, 8 short of the middle at 112.
    for (int x = 76; x < 100; ++x) n += At(pixels, x, y) == Black;
    return n;
  };
  // For each row, the lit pixels on the line itself and on the rows directly above and below. A
  // part's line is three pixels wide; a dashed one lights 6 of 24, one in four.
  struct Row {
    const char* what;
    int y;
    int centre, beside;
  } rows[] = {
      {"plain", 40, 24, 0},
      {"part", 100, 24, 24},
      {"dashed", 160, 6, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(lit(r.y), r.centre) << r.what;
    EXPECT_EQ(lit(r.y - 1), r.beside) << r.what;
    EXPECT_EQ(lit(r.y + 1), r.beside) << r.what;
  }
  EXPECT_EQ(At(pixels, 230, 130), Background) << "the node inside the fold is not drawn";

  // A part under two parents: only the link from its owner is thick.
  CoDatabaseDispose(&db);
  db = CoDatabaseAllocate();
  CoDatabaseSetCamera(db, camera);
  CoNode* owner2 = Node("owner", 20, 100);
  CoNode* shared = Node("shared", 164, 100);
  // Outside the window on purpose or not, x 400 just means the link enters from the right edge;
  // its visible stretch is enough for the count.
  CoNode* second = Node("second", 400, 100);
  Link(owner2, shared);
  Link(second, shared);
  CoNodeSetPart(owner2, shared);
  const std::vector<uint32_t> two = Pixels();
  // Counts rows 99 to 101 over 24 columns from x0. Starting at 56 stays between the owner's
  // outline at 52 and the chevron legs at 84; starting at 200 stays clear of the shared node's
  // outline at 196.
  auto litRows = [&](int x0) {
    std::string s;
    for (int y = 99; y <= 101; ++y) {
      int n = 0;
      for (int x = x0; x < x0 + 24; ++x) n += At(two, x, y) == Black;
      s += std::to_string(n) + " ";
    }
    return s;
  };
  EXPECT_EQ(litRows(56), "24 24 24 ") << "from the owner";
  EXPECT_EQ(litRows(200), "0 24 0 ") << "from the other parent";
}

TEST_F(SchematicTest, LinksIntoFoldsStayDashedOnANewScreen) {
  CoNode* other = Node("other", 40, 100);
  CoNode* folded = Node("folded", 184, 100);
  CoNode* inside = Node("inside", 184, 10);
  Link(folded, inside);
  // Drawn to the fold, this link runs along row 100; drawn to the child itself it would slope down
  // and leave the row that is counted.
  Link(other, inside);
  CoNodeFlag(folded, COLLAPSED);
  auto lit = [&] {
    const std::vector<uint32_t> pixels = Pixels();
    int n = 0;
    for (int x = 76; x < 100; ++x) n += At(pixels, x, 100) == Black;
    return n;
  };
  EXPECT_EQ(lit(), 6);
  // The layer replaces its screen, and with it the line styles, when the size changes while
  // no window is open.
  winclose(gid);
  // OpenWindow sets the size back to W by H, so without this detour the size would not change at
  // all and the screen would be kept.
  irisgl::setScreenSize(W + 1, H);
  OpenWindow();
  ASSERT_GT(gid, 0);
  EXPECT_EQ(lit(), 6);
}

TEST_F(SchematicTest, NodeColoursFollowTheSelection) {
  Node("plain", 40, 100);
  CoNode* selected = Node("selected", 120, 100);
  CoNode* current = Node("current", 200, 100);
  // The second argument extends the selection: 0 replaces it, 1 adds to it. The node added last
  // becomes current, which leaves the first one selected but not current.
  CoSelectionAddNodePaths(selected, 0);
  CoSelectionAddNodePaths(current, 1);
  ASSERT_TRUE(CoNodeCompareFlag(selected, SELECTED) && !CoNodeCompareFlag(selected, CURRENT));
  ASSERT_TRUE(CoNodeCompareFlag(current, CURRENT));
  // Name and outline colours in the order the nodes were made: the plain node has a black outline,
  // the selected one is white in both and the current one yellow in both.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0xffdeccbc, 0xff000000}, {0xffffffff, 0xffffffff}, {0xff00ffff, 0xff00ffff}};
  EXPECT_EQ(Discs(Record()), expected);
  const std::vector<uint32_t> pixels = Pixels();
  EXPECT_EQ(At(pixels, 40, 100), Grey);
  // The outline has a radius of 32. With nodes 80 apart the discs do not touch, so each outline
  // pixel belongs to one node.
  EXPECT_EQ(At(pixels, 40 + 32, 100), Black);
  EXPECT_TRUE(Near(pixels, 120 + 32, 100, White));
  EXPECT_TRUE(Near(pixels, 200 - 32, 100, Yellow));
}

TEST_F(SchematicTest, NamesSitAboveRightInTheRasterFontAndCentredBelowWithAFont) {
  Node("aname", 128, 100);
  auto any = [](uint32_t v) { return v != Background; };
  // True when red, green and blue are all below 0x30. The background and the name's own colour
  // both fail this, so what it finds near a name below the disc is the shadow.
  auto dark = [](uint32_t v) { return (v & 0xff) < 0x30 && (v >> 8 & 0xff) < 0x30 && (v >> 16) < 0x30; };
  std::vector<uint32_t> pixels = Pixels();
  // The first box lies above and to the right of the disc, whose top is at 132; the second lies
  // below its bottom at 68. The outline therefore counts in neither.
  EXPECT_GT(CountInBox(pixels, 144, 136, 250, 160, any), 0);
  EXPECT_EQ(CountInBox(pixels, 60, 30, 200, 66, any), 0);

  // The font manager has to be initialised before a font can be looked up.
  fminit();
  fmfonthandle font = fmscalefont(fmfindfont("Sans"), 12);
  ASSERT_NE(font, nullptr);
  CoSchematicSetFontHandle(font);
  const auto calls = Record();
  EXPECT_EQ(Discs(calls), (std::vector<std::pair<uint32_t, uint32_t>>{{0xffdeccbc, 0xff000000}}));
  std::vector<uint32_t> packs;
  for (const auto& c : calls)
    if (c.name == "cpack") packs.push_back(uint32_t(c.args[0]));
  // The links' black, the shadow, the name, the fill and the outline.
  EXPECT_EQ(packs, (std::vector<uint32_t>{0xff000000, 0xff000000, 0xffdeccbc, 0xff5f5f5f, 0xff000000}));
  pixels = Pixels();
  EXPECT_EQ(CountInBox(pixels, 144, 136, 250, 160, any), 0);
  // Ink on both sides of column 128 and none beyond half the width plus a few pixels shows that
  // the name is centred.
  const int half = fmgetstrwidth(font, "aname") / 2;
  EXPECT_GT(CountInBox(pixels, 128 - half - 2, 40, 127, 66, any), 0);
  EXPECT_GT(CountInBox(pixels, 129, 40, 128 + half + 2, 66, any), 0);
  EXPECT_EQ(CountInBox(pixels, 0, 40, 128 - half - 3, 66, any) + CountInBox(pixels, 128 + half + 4, 40, W - 1, 66, any), 0);
  EXPECT_GT(CountInBox(pixels, 128 - half, 40, 128 + half + 1, 66, dark), 0) << "the shadow";
}

TEST_F(SchematicTest, HiddenAndFoldedNodesAreLeftOut) {
  // Static because the callback below has no captures and no user data, so it needs somewhere
  // fixed to write.
  static std::vector<std::string> drawn;
  // A static vector keeps its contents when the test is repeated in one process.
  drawn.clear();
  CoNode* a = Node("a", 20, 170);
  CoNode* b = Node("b", 100, 170);
  Link(a, b);
  CoNode* hidden = Node("hidden", 20, 90);
  Link(a, hidden);
  CoNodeFlag(hidden, SCHEMATIC_HIDDEN);
  // A shared child whose first parent is folded, and its own child.
  CoNode* folded = Node("folded", 200, 170);
  CoNode* shared = Node("shared", 200, 90);
  CoNode* below = Node("below", 200, 10);
  CoNode* other = Node("other", 104, 42);
  // Linking the fold before the other parent makes it the first parent, the one that decides
  // whether the shared child is folded away.
  Link(folded, shared);
  Link(other, shared);
  Link(shared, below);
  CoNodeFlag(folded, COLLAPSED);
  // Nodes that draw themselves: shown, hidden and folded away.
  auto picture = [](CoNode* node, int32_t x, int32_t y) {
    drawn.push_back(std::string(CoNodeGetName(node)) + " " + std::to_string(x) + " " + std::to_string(y));
  };
  CoNode* box = Node("box", 150, 40);
  CoNode* hiddenBox = Node("hiddenBox", 60, 40);
  CoNode* foldedBox = Node("foldedBox", 230, 40);
  Link(folded, foldedBox);
  for (CoNode* n : {box, hiddenBox, foldedBox}) CoNodeSetDrawSchematicCallback(n, picture);
  CoNodeFlag(hiddenBox, SCHEMATIC_HIDDEN);

  const auto calls = Record();
  const auto links = Links(calls);
  // a to b, and other to the folded node (96, 128 away) in place of other to shared.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].end, Point(80, 0));
  // The length tells the two targets apart: to the fold it is 160, while to the shared child, 96
  // and 48 away, it would be about 107.
  EXPECT_EQ(links[1].end, Point(160, 0));
  EXPECT_EQ(Discs(calls).size(), 4u) << "a, b, folded and other";
  int16_t x = 0, y = 0;
  const MathVector at = {150, 40, 0};
  // The callback receives window coordinates, so the expected ones come from projecting the node's
  // position through the same camera.
  ASSERT_EQ(ChCameraProjectPoint(camera, &at, &x, &y), 1);
  // Comparing the whole list also shows that the box was drawn once and the other two not at all.
  EXPECT_EQ(drawn, std::vector<std::string>{"box " + std::to_string(x) + " " + std::to_string(y)});

  // Folding is taken along first parents only: the shared child shows once the fold opens.
  CoNodeUnFlag(folded, COLLAPSED);
  EXPECT_EQ(Links(Record()).size(), 5u) << "a-b, folded-shared, folded-foldedBox, shared-below, other-shared";
}

TEST_F(SchematicTest, SelectionPathsAreYellowOverTheirLinks) {
  CoNode* a = Node("a", 20, 170);
  CoNode* b = Node("b", 100, 170);
  CoNode* c = Node("c", 100, 74);
  CoNode* d = Node("d", 212, 74);
  Link(a, b);
  Link(b, c);
  Link(c, d);
  CoSelectionAddNodePaths(d, 0);
  auto yellow = [](const std::vector<struct Link>& links) {
    std::vector<Point> ends;
    for (const auto& l : links)
      if (l.colour == Yellow) ends.push_back(l.end);
    return ends;
  };
  auto links = Links(Record());
  // Three links in black plus the same three again in yellow for the path from a to d.
  EXPECT_EQ(links.size(), 6u);
  EXPECT_EQ(yellow(links), (std::vector<Point>{{80, 0}, {96, 0}, {112, 0}}));
  // A step into a fold shows nothing past the folded node, nor any step inside the fold.
  CoNodeFlag(b, COLLAPSED);
  links = Links(Record());
  // With b folded, the link from a to b remains, once in black and once in yellow.
  EXPECT_EQ(yellow(links), (std::vector<Point>{{80, 0}}));
  EXPECT_EQ(links.size(), 2u);
}

TEST_F(SchematicTest, NothingWithoutDatabaseOrCamera) {
  CoNode* a = Node("a", 100, 100);
  CoNode* b = Node("b", 200, 100);
  Link(a, b);
  CoDatabaseSetCamera(db, nullptr);
  std::vector<irisgl::GLCall> calls;
  // Set by hand instead of through Record, so that one log covers both draws and both picks.
  irisgl::setCallLog(&calls);
  CoSchematicDraw(db);
  CoSchematicDraw(nullptr);
  PointerAt(100, 100);
  EXPECT_EQ(CoSchematicPick(db, 1, 0, 0), nullptr);
  EXPECT_EQ(CoSchematicPick(nullptr, 1, 0, 0), nullptr);
  irisgl::setCallLog(nullptr);
  EXPECT_TRUE(calls.empty());
  // Both start out non-null, so the null results below must have been written by the call.
  CoNode* parent = a;
  CoNode* child = a;
  // A vertical stroke at x 150 that crosses the link on row 100.
  const float p0[2] = {150, 90}, p1[2] = {150, 110};
  CoSchematicParentIntersect(nullptr, p0, p1, &parent, &child);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(child, nullptr);
  // The crossing needs no camera.
  CoSchematicParentIntersect(db, p0, p1, &parent, &child);
  EXPECT_EQ(parent, a);
  EXPECT_EQ(child, b);
}

// The picks pass 0 for select, so they leave the selection alone and the order of preference
// changes just where the test changes it.
TEST_F(SchematicTest, PickPrefersTheCurrentThenTheSelectedNodes) {
  CoNode* first = Node("first", 100, 100);
  CoNode* second = Node("second", 140, 100);
  CoNode* hidden = Node("hidden", 40, 40);
  CoNodeFlag(hidden, SCHEMATIC_HIDDEN);
  CoNode* folded = Node("folded", 200, 160);
  CoNode* inside = Node("inside", 200, 40);
  Link(folded, inside);
  CoNodeFlag(folded, COLLAPSED);
  // 20 units from either centre, well inside both radii of 32.
  PointerAt(120, 100);  // over both discs
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), first) << "database order";
  CoSelectionAddNodePaths(second, 0);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), second) << "a selected node wins";
  CoSelectionAddNodePaths(first, 1);
  ASSERT_TRUE(CoNodeCompareFlag(first, CURRENT) && CoNodeCompareFlag(second, SELECTED));
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), first);
  // Swaps the roles: the node that comes first in the database is now merely selected, so finding
  // the second shows that being current outranks database order.
  CoSelectionSetCurrentNode(db, second);
  ASSERT_TRUE(CoNodeCompareFlag(second, CURRENT) && CoNodeCompareFlag(first, SELECTED));
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), second) << "the current node before a selected one earlier";

  PointerAt(160, 100);  // on the second only
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), second);
  PointerAt(40, 40);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), nullptr) << "hidden";
  PointerAt(200, 40);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), nullptr) << "inside a fold";
  PointerAt(200, 160);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), folded);
  PointerAt(100, 100 + 36);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), nullptr) << "beyond the disc and the pick region";
  // 34 is past the outline's radius of 32 but within the tolerance of the pick; 36 above was not.
  PointerAt(100, 100 + 34);
  EXPECT_EQ(CoSchematicPick(db, 0, 0, 0), first) << "the pick region reaches the outline";
}

TEST_F(SchematicTest, PickUpdatesTheSelection) {
  // Before each pick a and b are selected, b current; the pointer is over a (60, 100), b
  // (180, 100), c (120, 30) or nothing (120, 100).
  struct Case {
    const char* what;
    int x, y;
    // The first three are passed to CoSchematicPick in this order; the mode is set on the database
    // beforehand.
    int32_t select, keep, extend, selectionMode;
    const char* hit;
    const char* selected;
    const char* current;
  } cases[] = {
      {"no select flag", 180, 100, 0, 0, 0, 0, "b", "a b", "b"},
      {"replace", 60, 100, 1, 0, 0, 0, "a", "a", "a"},
      {"toggle off", 60, 100, 1, 0, 1, 0, "a", "b", "b"},
      {"toggle on", 120, 30, 1, 0, 1, 0, "c", "a b c", "c"},
      {"keep on a selected node makes it current", 60, 100, 1, 1, 0, 0, "a", "a b", "a"},
      {"keep on an unselected node selects it", 120, 30, 1, 1, 0, 0, "c", "c", "c"},
      {"a miss clears", 120, 100, 1, 0, 0, 0, "", "", ""},
      {"a miss with keep changes nothing", 120, 100, 1, 1, 0, 0, "", "a b", "b"},
      {"a miss in selection mode 2 changes nothing", 120, 100, 1, 0, 0, 2, "", "a b", "b"},
  };
  CoNode* a = Node("a", 60, 100);
  CoNode* b = Node("b", 180, 100);
  Node("c", 120, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setup needs mode 0, where extending adds a path. In mode 2, extending replaces the
    // selection, so adding b would lose a. The case's own mode is set after the setup for the same
    // reason.
    CoSelectionSetMode(db, 0);
    CoSelectionDeselectAll(db);
    CoSelectionAddNodePaths(a, 0);
    CoSelectionAddNodePaths(b, 1);
    CoSelectionSetMode(db, c.selectionMode);
    PointerAt(c.x, c.y);
    CoNode* hit = CoSchematicPick(db, c.select, c.keep, c.extend);
    // A miss returns null, written as an empty name in the table.
    EXPECT_EQ(std::string(hit ? CoNodeGetName(hit) : ""), c.hit);
    EXPECT_EQ(Flagged(SELECTED), c.selected);
    EXPECT_EQ(Flagged(CURRENT), c.current);
  }
}

TEST_F(SchematicTest, StrokesFindTheFirstShownLinkTheyCross) {
  CoNode* a = Node("a", 40, 170);
  CoNode* b = Node("b", 220, 170);
  Link(a, b);
  CoNode* hidden = Node("hidden", 40, 20);
  Link(a, hidden);
  CoNodeFlag(hidden, SCHEMATIC_HIDDEN);
  CoNode* folded = Node("folded", 130, 100);
  CoNode* inside = Node("inside", 130, 20);
  CoNode* other = Node("other", 220, 100);
  Link(folded, inside);
  Link(other, inside);
  CoNodeFlag(folded, COLLAPSED);
  CoNode* near = Node("near", 60, 60);
  CoNode* nearChild = Node("nearChild", 110, 60);
  // 50 units long, below the shortest length that is drawn, so strokes must not find it either.
  Link(near, nearChild);
  struct Case {
    const char* what;
    // The ends of the stroke. These members are coordinates, while the a and b at the end of a row
    // in the table are the nodes declared above.
    float a[2], b[2];
    CoNode* parent;
    CoNode* child;
  } cases[] = {
      {"across a to b", {130, 150}, {130, 190}, a, b},
      {"across the link into a hidden node", {20, 100}, {60, 100}, nullptr, nullptr},
      {"across the dashed link, found as ending at the fold", {175, 80}, {175, 120}, other, folded},
      {"across where the fold's own link would run", {120, 40}, {140, 40}, nullptr, nullptr},
      {"across a link too short to be shown", {85, 50}, {85, 70}, nullptr, nullptr},
      {"ending on a link", {130, 170}, {130, 190}, nullptr, nullptr},
      {"across nothing", {10, 10}, {30, 30}, nullptr, nullptr},
      {"across two: the first in database order", {160, 80}, {160, 190}, a, b},
  };
  // In the last case the stroke starts at row 80 and meets the dashed link on row 100 before the
  // one on row 170. The expected answer is still a to b, so the choice does not depend on distance
  // along the stroke.
  for (const Case& c : cases) {
    // Preset to a real node, so a stroke that finds nothing has to store null in both.
    CoNode* parent = a;
    CoNode* child = a;
    CoSchematicParentIntersect(db, c.a, c.b, &parent, &child);
    EXPECT_EQ(parent, c.parent) << c.what;
    EXPECT_EQ(child, c.child) << c.what;
  }
}

}  // namespace
