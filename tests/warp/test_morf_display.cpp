// The morph viewer's display: what each display mode shows under the meshes, the current mesh
// with and without a group, the auto mesh as current, the copy buffer never drawn, the result
// alone while processing, the markers and the radius; and screenshots of modes 3 and 4 with
// the overlay against golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "channels/channel.h"
#include "platform/bytes/pixel.h"
#include "shell/pointer.h"
#include "tests/support/png.h"
#include "tests/warp/morf_edit_fixture.h"
#include "warp/mesh/mesh_draw.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/morf_texture.h"

namespace {

using morfedit::Pt;
using morffix::Picture;

constexpr uint32_t Red = 0x0000ffu, Blue = 0xff0000u;

class MorfDisplayTest : public morfedit::MorfEditFixture {
 protected:
  void SetUp() override { Open(720, 486, 3, 1.0f); }

  // The whole picture buffer of a role in one colour (0x00BBGGRR).
  static void Fill(uint8_t* role, uint32_t colour) {
    for (int i = 0; i < FramePixelSize; ++i) {
      role[3 * i] = uint8_t(colour >> 16), role[3 * i + 1] = uint8_t(colour >> 8), role[3 * i + 2] = uint8_t(colour);
    }
  }
  // The viewer drawn and shown, as the screen shows it: the colour (0x00BBGGRR) at a point of
  // the current mesh, offset by whole window pixels.
  struct Shown {
    std::vector<uint32_t> pixels;
    uint32_t at(Pt p, int dx = 0, int dy = 0) const {
      const PenSample s = At(p);
      return pixels[size_t(s.y + dy) * morffix::ScreenW + size_t(s.x + dx)] & 0xffffffu;
    }
    // The colour within r pixels of it: a one-pixel line lies on either side of its place, a
    // handle's outline 2.5 pixels around it.
    bool near(Pt p, uint32_t colour, int r = 1) const {
      for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
          if (at(p, dx, dy) == colour) return true;
      return false;
    }
  };
  static Shown Draw() {
    ViewingDraw(1);
    const std::string shot = std::string(ZELKO_TEST_TMP) + "/morph_display.png";
    EXPECT_TRUE(irisgl::screenshot(shot.c_str()));
    return {ReadPngPacked(shot)};
  }
  // Grid vertex (i, j) of the 720 x 486 frame and the middle of patch (i, j).
  static Pt G(float i, float j) { return {719.0f / 3.0f * i, 485.0f / 3.0f * j}; }
};

// Each display mode's picture under the meshes: a patch's middle shows that picture (or the
// viewer's background), the spline through a grid vertex is drawn over it in every mode.
TEST_F(MorfDisplayTest, PictureByMode) {
  Fill(MorfFront, Red);
  Fill(MorfBack, Blue);
  R()->ClipSelect = 0;
  R()->DisplayMode = 4;
  const uint32_t background = Draw().at(G(0.5f, 0.5f));
  EXPECT_NE(background, Red);
  EXPECT_NE(background, Blue);
  struct Case {
    int32_t mode, clipSelect;
    uint32_t middle;
  };
  const Case cases[] = {
      {0, 0, Red},         // the front
      {1, 0, background},  // no back clip: the meshes only
      {1, 1, Blue},        // the back
      {4, 1, background},  // no picture
      {5, 0, Red},         // the front over the composite colour
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " inputs " << k.clipSelect);
    R()->DisplayMode = k.mode, R()->ClipSelect = k.clipSelect;
    const Shown shown = Draw();
    EXPECT_EQ(shown.at(G(0.5f, 0.5f)), k.middle);
    EXPECT_TRUE(shown.near({G(1, 0).x, G(0, 0.5f).y}, 0xffffffu)) << "the current mesh's spline";
  }
}

// While processing, mode 3 shows the frame just rendered with no mesh over it.
TEST_F(MorfDisplayTest, ProcessingShowsTheResultAlone) {
  Fill(MorfResult, Blue);
  R()->DisplayMode = 3;
  MorfRendering = 1;
  const Shown shown = Draw();
  MorfRendering = 0;
  EXPECT_EQ(shown.at(G(0.5f, 0.5f)), Blue);
  EXPECT_EQ(shown.at({G(1, 0).x, G(0, 0.5f).y}), Blue);
}

// The current mesh's handles: a selected vertex's tangent handles are drawn in the handle
// colour, not while a group exists (splines plain, vertices still marked); the auto mesh as
// current shows its splines and the axis widget and no vertex marks.
TEST_F(MorfDisplayTest, HandlesByCurrentMeshAndGroup) {
  R()->DisplayMode = 4;
  MeshVertex* v = Near(G(1, 1));
  MorfSelectVertex(v, 1);
  MeshTangent* t = v->RightTangent;
  ASSERT_NE(t, nullptr);
  const Pt handle{t->Point[0], t->Point[1]};
  const uint32_t handleColour = 0x44ffffu;  // 0xff44ffff packed
  EXPECT_TRUE(Draw().near(handle, handleColour, 3));
  R()->GroupSelect[0] = 1;
  const Shown group = Draw();
  EXPECT_FALSE(group.near(handle, handleColour, 3));
  EXPECT_NE(group.at(G(1, 1), 2, 2), Draw().at(G(0.5f, 0.5f))) << "the vertex mark stays";
  R()->GroupSelect[0] = 0;
  MorfDeselectAll();

  // The auto mesh: no vertex marks, the X arm of the axis widget in green.
  const Pt mark = G(1, 1);
  const uint32_t background = Draw().at(G(0.5f, 0.5f));
  EXPECT_NE(Draw().at(mark, 2, 2), background) << "mesh 0's vertex mark";
  R()->CurrentMesh = MorfAuto;
  MorfSetMeshColours();
  const Shown automesh = Draw();
  EXPECT_EQ(automesh.at(mark, 2, 2), background);
  EXPECT_TRUE(automesh.near({G(1, 0).x, G(0, 0.5f).y}, 0xffffffu));
  EXPECT_TRUE(automesh.near({360 + 40, 243}, 0x44ff44u)) << "the X arm";
}

// Mesh 5, the copy buffer, is never drawn even when its show flag is set; another shown mesh
// is drawn plain in the others' colour.
TEST_F(MorfDisplayTest, CopyBufferNeverDrawn) {
  R()->DisplayMode = 4;
  for (int32_t m : {MorfFrontDst, MorfCopy}) {
    R()->ShowMesh[m] = 1;
    ChSetValue(R()->Anim.Mesh[m].TranslateX, m == MorfCopy ? 60.0f : 30.0f);
  }
  const Shown shown = Draw();
  const Pt spline{G(1, 0).x, G(0, 0.5f).y};
  EXPECT_TRUE(shown.near({spline.x + 30, spline.y}, 0xbbbbbbu)) << "mesh 1 moved 30 pixels right";
  const uint32_t background = shown.at(G(0.5f, 0.5f));
  for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(shown.at(spline, 60 + dx), background) << "nothing 60 pixels right";
}

// Markers are filled marks in their colour over the current mesh; clearing them leaves none.
TEST_F(MorfDisplayTest, Markers) {
  R()->DisplayMode = 4;
  const float point[2] = {G(0.5f, 0.5f).x, G(0.5f, 0.5f).y};
  MorfSetMarker(1, MorfPickMarkerColour, point);
  EXPECT_EQ(Draw().at(G(0.5f, 0.5f)), 0x6666ffu);
  MorfClearMarkers();
  EXPECT_NE(Draw().at(G(0.5f, 0.5f)), 0x6666ffu);
}

// The axis widget with its pivot far off the frame, where its labels' places no longer fit 16
// bits: the viewer is drawn and the widget picked as for any other value, and the mesh is still
// shown at its place; when the mesh's translation brings the widget back into view its labels
// lie at the end of its arms and the pick finds the X label there. (A pivot of 1e30 or NaN
// leaves the mesh nowhere in float: those only draw and pick without fault.)
TEST_F(MorfDisplayTest, AxisFarOffTheFrame) {
  R()->DisplayMode = 4;
  const MorfMeshChannels& c = R()->Anim.Mesh[0];
  const uint32_t green = 0x44ff44u, red = 0x4444ffu;  // the X and Y arms, 0xff44ff44 and 0xff4444ff packed
  // The pen at a window pixel, where the pick looks.
  const auto pen = [](PenSample s) {
    setvaluator(MOUSEX, s.x, 0, morffix::ScreenW - 1);
    setvaluator(MOUSEY, s.y, 0, morffix::ScreenH - 1);
    PointerX = s.x, PointerY = s.y;
  };
  const PenSample middle = At(G(0.5f, 0.5f));
  enum Expect { Mesh, Widget, Neither };
  struct Case {
    float ax, ay, tx, ty;
    Expect expect;  // what is on the frame at its place
  };
  const Case cases[] = {
      {40000, 0, 0, 0, Mesh},
      {0, -40000, 0, 0, Mesh},
      {-1e30f, 1e30f, 0, 0, Neither},
      {std::nanf(""), 0, 0, 0, Neither},
      {30, -20, 0, 0, Widget},         // in range
      {40000, 0, -40000, 0, Widget},   // the pivot far right, translated back
      {-35000, 33000, 35000, -33000, Widget},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << k.ax << ", " << k.ay << " translation " << k.tx << ", " << k.ty);
    ChSetValue(c.AxisX, k.ax), ChSetValue(c.AxisY, k.ay);
    ChSetValue(c.TranslateX, k.tx), ChSetValue(c.TranslateY, k.ty);
    const Shown shown = Draw();
    if (k.expect != Widget) {
      if (k.expect == Mesh) {
        EXPECT_TRUE(shown.near({G(1, 0).x, G(0, 0.5f).y}, 0xffffffu)) << "the current mesh's spline";
      }
      pen(middle);
      EXPECT_FALSE(MorfPickAxis());
      continue;
    }
    // The labels at (B.x + 10, B.y), the Y arm's turned a quarter about the pivot q; a glyph
    // lies up and right of its place.
    const Pt q{k.ax + 360, k.ay + 243};
    const auto label = [&](Pt at, uint32_t colour) {
      for (int dx = 0; dx <= 8; ++dx)
        for (int dy = 0; dy <= 10; ++dy)
          if (shown.at(at, dx, dy) == colour) return true;
      return false;
    };
    EXPECT_TRUE(label({q.x + 90, q.y}, green)) << "the X label";
    EXPECT_TRUE(label({q.x, q.y + 90}, red)) << "the Y label";
    EXPECT_TRUE(shown.near({q.x + 40, q.y}, green)) << "the X arm";
    pen(At({q.x + 40, q.y + 40}));
    EXPECT_FALSE(MorfPickAxis()) << "between the arms";
    pen(At({q.x + 93, q.y}));
    EXPECT_TRUE(MorfPickAxis()) << "the X label under the pen";
  }
}

// Modes 3 and 4 with the overlay (a selected vertex with its handles, a marker, the axis widget
// and the move-centre dot) over a warped mesh, as the screen shows them.
TEST_F(MorfDisplayTest, ScreenshotsMatchGoldens) {
  morffix::Morph::Put(MorfFront, morffix::Make(720, 486, [](int x, int y, uint8_t* p) {
               p[0] = uint8_t(((x / 40 + y / 40) % 2) ? 200 : 60), p[1] = uint8_t(x * 255 / 719),
               p[2] = uint8_t(y * 255 / 485);
             }));
  R()->ClipSelect = 0;
  R()->FrontLayerMode = 1;
  R()->TextureInteract = 0;
  MorfCurrent->TexturePrecision = 1;
  MeshVertex* v = Near(G(1, 1), Mesh(MorfFrontDst));
  const float moved[3] = {v->Point[0] + 40, v->Point[1] + 30, 0};
  MeshSetVertex(v, moved);
  R()->CurrentMesh = MorfFrontDst;
  MorfSetMeshColours();
  MorfSelectVertex(v, 1);
  const float marker[2] = {G(2, 1.5f).x, G(2, 1.5f).y};
  MorfSetMarker(0, MorfPickMarkerColour, marker);
  R()->MoveMode = 1;
  R()->MoveCentre[0] = 500, R()->MoveCentre[1] = 120;
  for (int32_t mode : {3, 4}) {
    SCOPED_TRACE(mode);
    R()->DisplayMode = mode;
    ViewingDraw(1);
    const std::string name = "morph_mode" + std::to_string(mode) + ".png";
    const std::string shot = std::string(ZELKO_TEST_TMP) + "/" + name;
    ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
    const std::string golden = std::string(ZELKO_SOURCE_DIR) + "/tests/warp/data/" + name;
    // ZELKO_UPDATE_GOLDEN=1 takes the new picture as the golden one (look at it first).
    if (getenv("ZELKO_UPDATE_GOLDEN"))
      std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    // The frame and a margin for the handles: the rest of the screen is other tests' drawing.
    const auto frame = [&](const std::vector<uint32_t>& screen) {
      std::vector<uint32_t> out;
      if (screen.size() != size_t(morffix::ScreenW) * morffix::ScreenH) return out;
      const PenSample lo = At({0, 0}), hi = At({719, 485});
      for (int y = lo.y - 12; y <= hi.y + 12; ++y)
        for (int x = lo.x - 12; x <= hi.x + 12; ++x) out.push_back(screen[size_t(y) * morffix::ScreenW + size_t(x)]);
      return out;
    };
    const std::vector<uint32_t> shown = frame(ReadPngPacked(shot));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, frame(ReadPngPacked(golden))) << "the viewer as " << name << " shows it";
  }
}

}  // namespace
