// The morph picture on the off-screen renderer, textured and sampled: the layer order and
// blend cases (the warped front over black by the dissolve, two warped layers dissolving,
// two unwarped layers with and without the constant-alpha blend, the additive matte, the
// matte standing in for the front), identity meshes, averaged samples, a press during the
// samples, the second field half a frame later, the two fields interlaced through the graphics
// with the frame area an odd row from the video area, the graphics and the software
// accumulators, tiles of a film frame and of two unwarped layers, and the textured path under
// GLX.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/neighbours.h"
#include "channels/channel.h"
#include "imgproc/ip_filters.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/support/xvfb.h"
#include "tests/warp/morf_render_fixture.h"
#include "warp/morf_render.h"
#include "warp/morf_view.h"

namespace {

using namespace morffix;

constexpr int W = 64, H = 32;

// Smooth pictures (at most a level a pixel at 64 x 32): the in-memory textures place the frame
// half a texel off the texel centres, which their bilinear filter then averages.
Picture Front(int w = W, int h = H) {
  return Make(w, h, [w, h](int x, int y, uint8_t* p) {
    p[0] = uint8_t(20 + 64 * x / w), p[1] = uint8_t(40 + 32 * y / h), p[2] = uint8_t(200 - (64 * x / w + 32 * y / h) / 2);
  });
}
Picture Back(int w = W, int h = H) {
  return Make(w, h, [w, h](int x, int y, uint8_t* p) {
    p[0] = uint8_t(230 - 64 * x / w), p[1] = uint8_t(180 - 32 * y / h), p[2] = uint8_t(60 + (64 * x / w + 32 * y / h) / 2);
  });
}
Picture Matte(int w = W, int h = H) {
  return Make(w, h, [w, h](int x, int y, uint8_t* p) { p[0] = p[1] = p[2] = uint8_t(100 + (64 * x / w + 32 * y / h) / 2); });
}
int Pixel(const Picture& p, int x, int y, int c) { return At(p.data(), x, y, c); }


// The screen and the pen of a suite; the parameter: textured, else sampled.
class RenderSuite : public testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    screen = new Screen(false);
    pen = new Pen();
  }
  static void TearDownTestSuite() {
    delete pen;
    delete screen;
    pen = nullptr, screen = nullptr;
  }
  static inline Screen* screen = nullptr;
  static inline Pen* pen = nullptr;
};

class MorfRender : public RenderSuite {
 protected:
  void SetUp() override {
    Morph::Textured(GetParam());
    Morph::Put(FrameA, a), Morph::Put(FrameB, b), Morph::Put(FrameC, c);
  }
  static void Translate(int32_t mesh, float x, float y) {
    ChSetValue(MorfCurrent->Anim.Mesh[mesh].TranslateX, x);
    ChSetValue(MorfCurrent->Anim.Mesh[mesh].TranslateY, y);
  }
  Morph morph{W, H};
  Picture a = Front(), b = Back(), c = Matte();
};

TEST_P(MorfRender, IdentityMeshesGiveTheFrontBack) {
  Morph::Layers(0, 1, 0, 0);
  ASSERT_EQ(Morph::Render(), 1);
  EXPECT_LE(Worst(FrameD, [&](int x, int y, int k) { return Pixel(a, x, y, k); }), 1);
}

// Input 0, the front warped (moved 8 pixels right) over black: whole at dissolve 0, gone at 100.
TEST_P(MorfRender, FrontOverBlackByTheDissolve) {
  Morph::Layers(0, 1, 0, 0);
  Translate(MorfFrontDst, 8, 0);
  ASSERT_EQ(Morph::Render(), 1);
  // Column 8 holds the pixel centres on the mesh's left edge, drawn or not.
  EXPECT_LE(Worst(FrameD, [&](int x, int y, int k) { return x == 8 ? At(FrameD, x, y, k) : x < 8 ? 0 : Pixel(a, x - 8, y, k); }),
            1)
      << "the front moved by its destination mesh's translation";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(At(FrameD, x, y, 1), 0) << x << "," << y;
  Morph::Dissolve(100);
  ASSERT_EQ(Morph::Render(), 1);
  EXPECT_LE(Worst(FrameD, [](int, int, int) { return 0; }, 0), 0);
}

// Both layers warped: the back drawn first, the front over it with alpha 255 - d.
TEST_P(MorfRender, TwoWarpedLayersDissolveFrontToBack) {
  Morph::Layers(1, 1, 1, 0);
  struct Case {
    float dissolve;
    double front;  // the front's weight e / 255
  };
  for (const Case& k : {Case{0, 1.0}, Case{50, 128 / 255.0}, Case{100, 0.0}}) {
    SCOPED_TRACE(k.dissolve);
    Morph::Dissolve(k.dissolve);
    ASSERT_EQ(Morph::Render(), 1);
    EXPECT_LE(Worst(FrameD,
                    [&](int x, int y, int ch) {
                      return int(std::lround(Pixel(a, x, y, ch) * k.front + Pixel(b, x, y, ch) * (1 - k.front)));
                    }),
              2);
  }
}

// Both layers unwarped at d 127: front x 128/255 + back x 127/255; the constant-alpha blend of
// the capable graphics scales the front a second time.
TEST_P(MorfRender, TwoUnwarpedLayersDissolve) {
  Morph::Layers(1, 2, 2, 0);
  Morph::Dissolve(50);
  ASSERT_EQ(MorfDissolveAlpha(), 127);
  for (int32_t version : {3, 5}) {
    SCOPED_TRACE(version);
    GraphicsVersion = version;
    const double front = version == 5 ? (128 / 255.0) * (128 / 255.0) : 128 / 255.0;
    ASSERT_EQ(Morph::Render(), 1);
    EXPECT_LE(Worst(FrameD,
                    [&](int x, int y, int ch) {
                      return int(std::lround(Pixel(a, x, y, ch) * front + Pixel(b, x, y, ch) * 127 / 255.0));
                    },
                    0),
              1);
  }
}

// No front with the matte on: the back plus the warped matte scaled by e / 255.
TEST_P(MorfRender, AdditiveMatte) {
  Morph::Layers(3, 0, 2, 1);
  Morph::Dissolve(50);
  ASSERT_EQ(Morph::Render(), 1);
  EXPECT_LE(Worst(FrameD,
                  [&](int x, int y, int ch) {
                    return std::min(255, int(std::lround(Pixel(b, x, y, ch) + Pixel(c, x, y, ch) * 128 / 255.0)));
                  }),
            2);
}

// The front under everything: the warped matte (or the mesh shape in grey e, or a plain grey)
// times the unwarped front.
TEST_P(MorfRender, FrontTimesTheMatte) {
  Morph::Dissolve(0);
  struct Case {
    const char* name;
    int32_t clipSelect, matteMode;
    bool matte;  // else grey e = 255
  };
  for (const Case& k : {Case{"matte", 2, 1, true}, Case{"mesh shape", 0, 1, false}, Case{"grey", 0, 0, false}}) {
    SCOPED_TRACE(k.name);
    Morph::Layers(k.clipSelect, 2, 0, k.matteMode);
    ASSERT_EQ(Morph::Render(), 1);
    EXPECT_LE(Worst(FrameD,
                    [&](int x, int y, int ch) {
                      return k.matte ? int(std::lround(Pixel(a, x, y, ch) * Pixel(c, x, y, ch) / 255.0))
                                     : Pixel(a, x, y, ch);
                    }),
              2);
  }
}

// Four jittered samples of a flat picture average to the picture.
TEST_P(MorfRender, SamplesOfAFlatPicture) {
  Morph::Put(FrameA, Make(W, H, [](int, int, uint8_t* p) { p[0] = 90, p[1] = 150, p[2] = 210; }));
  Morph::Layers(0, 1, 0, 0);
  MorfCurrent->Samples = 4;
  for (bool software : {false, true}) {
    ASSERT_EQ(Morph::Render(software), 1);
    const int want[3] = {90, 150, 210};
    EXPECT_LE(Worst(FrameD, [&](int, int, int ch) { return want[ch]; }, 2), 1) << software;
  }
}

// A press after the first sample abandons the picture.
TEST_P(MorfRender, PressAfterTheFirstSample) {
  Morph::Layers(0, 1, 0, 0);
  MorfCurrent->Samples = 4;
  for (bool software : {false, true}) {
    SCOPED_TRACE(software);
    int reads = 0;
    ScriptedPen::script.push_back({10, 10, 1018});
    ScriptedPen::beforeRead = [&reads] { ++reads; };
    EXPECT_EQ(Morph::Render(software), 0);
    EXPECT_EQ(reads, 1) << "the press is seen after the first sample";
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.push_back({10, 10, 0});
    PointerRead();
  }
}

// The graphics and the software accumulators agree within a level.
TEST_P(MorfRender, AccumulatorsAgree) {
  Morph::Layers(1, 1, 1, 0);
  Morph::Dissolve(30);
  ChSetValue(MorfCurrent->Anim.Mesh[MorfFrontDst].Rotation, 7);
  Translate(MorfBackDst, -3, 2);
  MorfCurrent->Samples = 3;
  ASSERT_EQ(Morph::Render(false), 1);
  const Picture graphics(FrameD, FrameD + FrameByteSize);
  ASSERT_EQ(Morph::Render(true), 1);
  EXPECT_LE(Worst(FrameD, [&](int x, int y, int ch) { return Pixel(graphics, x, y, ch); }, 0), 1);
}

// With fields on, the second field is rendered half a frame later and interlaced.
TEST_P(MorfRender, SecondFieldHalfAFrameLater) {
  Morph::Put(FrameA, Make(W, H, [](int x, int, uint8_t* p) { p[0] = p[1] = p[2] = x < 24 ? 0 : 200; }));
  Morph::Layers(0, 1, 0, 0);
  ChannelStruct* tx = MorfCurrent->Anim.Mesh[MorfFrontDst].TranslateX;
  ChSetInterpType(tx, ChInterpLinear);
  ChSetValue(tx, 0);
  ChKey(tx, 1, 1);
  ChSetValue(tx, 8);
  ChKey(tx, 2, 1);
  const int32_t frame = MorfFrameNumeric.Value;
  MorfFrameNumeric.Value = 1;
  MorfCurrent->FieldMode = 1;
  MorfCurrent->FieldInteract = 1;
  ASSERT_EQ(MorfRenderFrame(FrameD, FrameL), 1);
  const int second = IP_Field_Parity(2);
  for (int y = 1; y < H - 1; ++y) EXPECT_NEAR(Edge(FrameD, W, y), y % 2 == second ? 28 : 24, 1) << "row " << y;
  EXPECT_EQ(MorfSecondField, 1) << "left at FieldInteract";
  MorfFrameNumeric.Value = frame;
}

// The two field renders interlaced through the graphics (alpha planes, no tiles) with the frame
// area an odd number of rows from the video picture area: still meshes give back the front,
// each row from its own field's render.
TEST_P(MorfRender, StillFieldsThroughTheGraphicsAtAnOddOffsetGiveTheFront) {
  struct Restored {
    IpNeighbourHooks ip = IpNeighbours;
    BaseNeighbourHooks base = BaseNeighbours;
    int32_t frame = MorfFrameNumeric.Value;
    ~Restored() { IpNeighbours = ip, BaseNeighbours = base, MorfFrameNumeric.Value = frame; }
  } restored;
  int32_t alpha = 8, standard = 0, dominance = 0;
  int16_t videoY = int16_t(FrameBufferY - 1);
  IpNeighbours.GraphicsAlpha = &alpha;
  BaseNeighbours.VideoStandard = &standard;
  BaseNeighbours.VideoFieldDominance = &dominance;
  BaseNeighbours.VideoBufferY = &videoY;
  defpattern(2, 16, OddFieldPattern);
  defpattern(3, 16, EvenFieldPattern);
  const Picture rows = Make(W, H, [](int, int y, uint8_t* p) {
    p[0] = 90, p[1] = uint8_t(y % 2 ? 220 : 30), p[2] = 150;
  });
  Morph::Put(FrameA, rows);
  Morph::Layers(0, 1, 0, 0);
  MorfFrameNumeric.Value = 1;
  MorfCurrent->FieldMode = 1;
  for (int32_t d : {0, 1}) {
    dominance = d;
    SCOPED_TRACE("dominance " + std::to_string(d));
    std::fill(FrameD, FrameD + FrameBufferSize, 0);
    ASSERT_EQ(MorfRenderFrame(FrameD, FrameL), 1);
    EXPECT_EQ(Worst(FrameD, [&](int x, int y, int ch) { return Pixel(rows, x, y, ch); }, 0), 0);
  }
}

// The viewer's picture: composed over the viewer at zoom 1 (the unwarped layers through the
// viewer's writer, the warped ones in its projection) as the render composes the frame.
TEST_P(MorfRender, InteractivePictureOverTheViewer) {
  const int16_t cx = MenuFrameCenterX, cy = MenuFrameCenterY;
  VuContext* vu = VuCurrent;
  Viewer* cv = CV;
  MenuFrameCenterX = ScreenW / 2, MenuFrameCenterY = ScreenH / 2;
  ViewingSetViewer(ViewingOpen());
  VuSetZoom(1);
  VuSetPan(0, 0);
  MorfRendering = 0;
  MorfCurrent->TexturePrecision = 1;
  struct Case {
    const char* name;
    int32_t front, back;
    float dissolve;
    std::function<int(int, int, int)> want;
  };
  const Case cases[] = {
      {"warped front", 1, 0, 0, [&](int x, int y, int ch) { return Pixel(a, x, y, ch); }},
      {"unwarped dissolve", 2, 2, 50,
       [&](int x, int y, int ch) {
         return int(std::lround(Pixel(a, x, y, ch) * 128 / 255.0 + Pixel(b, x, y, ch) * 127 / 255.0));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Morph::Layers(1, k.front, k.back, 0);
    Morph::Dissolve(k.dissolve);
    MorfDrawInteractive();
    int16_t wx = 0, wy = 0;
    ViewingImageToWindow(0, 0, &wx, &wy);
    std::vector<uint32_t> shown(size_t(W) * H);
    readsource(SRC_BACK);
    lrectread(wx, wy, Screencoord(wx + W - 1), Screencoord(wy + H - 1), shown.data());
    Picture picture(size_t(W) * H * 3);
    for (size_t i = 0; i < shown.size(); ++i) {
      const uint32_t v = px::load32(reinterpret_cast<const uint8_t*>(&shown[i]));
      picture[3 * i] = uint8_t(px::blue(v)), picture[3 * i + 1] = uint8_t(px::green(v)),
      picture[3 * i + 2] = uint8_t(px::red(v));
    }
    EXPECT_LE(Worst(picture.data(), k.want, 2), 2);
  }
  MenuFrameCenterX = cx, MenuFrameCenterY = cy;
  VuCurrent = vu;
  CV = cv;
}

INSTANTIATE_TEST_SUITE_P(Paths, MorfRender, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Textured" : "Sampled"; });

// A film frame rendered as four tiles equals the frame rendered whole.
class MorfRenderFilm : public RenderSuite {};

TEST_P(MorfRenderFilm, TilesEqualOneRender) {
  constexpr int FW = 2048, FH = 1556;
  Morph film(FW, FH, true, 3);
  Morph::Textured(GetParam());
  Morph::Put(FrameA, Front(FW, FH));
  Morph::Put(FrameB, Back(FW, FH));
  // The front warped small over the frame's centre, across the four tiles (the sampled
  // picture costs by the pixels it covers), over the unwarped back.
  Morph::Layers(1, 1, 2, 0);
  Morph::Dissolve(40);
  const MorfMeshChannels& front = MorfCurrent->Anim.Mesh[MorfFrontDst];
  ChSetValue(front.Rotation, 5);
  ChSetValue(front.ScaleX, 25), ChSetValue(front.ScaleY, 30);
  ASSERT_EQ(Morph::Render(), 1);
  const Picture tiled(FrameD, FrameD + FrameByteSize);
  Tiles = 0;
  FrameBufferX = 0, FrameBufferY = 0, FrameBufferXX = FW - 1, FrameBufferYY = FH - 1;
  FrameBufferWidth = FW, FrameBufferHeight = FH;
  TileInit();
  ASSERT_EQ(Morph::Render(), 1);
  EXPECT_LE(Worst(FrameD, [&](int x, int y, int ch) { return Pixel(tiled, x, y, ch); }, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, MorfRenderFilm, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Textured" : "Sampled"; });

// Both layers unwarped at d 127, rendered in tiles: every quarter holds the dissolve, also where
// the software accumulator collects the tiles.
class MorfRenderTiles : public RenderSuite {};

TEST_F(MorfRenderTiles, TwoUnwarpedLayersDissolveInEveryTile) {
  struct Case {
    bool software;
    int32_t samples;
  };
  for (const Case& k : {Case{false, 1}, Case{true, 1}, Case{true, 4}}) {
    SCOPED_TRACE(testing::Message() << (k.software ? "software" : "graphics") << " samples " << k.samples);
    Morph morph(W, H, true);
    Morph::Textured(false);
    const Picture a = Front(), b = Back();
    Morph::Put(FrameA, a), Morph::Put(FrameB, b);
    Morph::Layers(1, 2, 2, 0);
    Morph::Dissolve(50);
    MorfCurrent->Samples = k.samples;
    ASSERT_EQ(Morph::Render(k.software), 1);
    EXPECT_LE(Worst(FrameD,
                    [&](int x, int y, int ch) {
                      return int(std::lround(Pixel(a, x, y, ch) * 128 / 255.0 + Pixel(b, x, y, ch) * 127 / 255.0));
                    },
                    0),
              1);
  }
}

// The textured picture, in a child: off-screen, or under GLX on the given display.
std::string TexturedInChild(const std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::string out;
    {
      Screen screen(!display.empty());
      Pen pen;
      Morph morph(W, H);
      Morph::Textured(true);
      Morph::Put(FrameA, Front()), Morph::Put(FrameB, Back());
      Morph::Layers(1, 1, 1, 0);
      Morph::Dissolve(35);
      ChSetValue(MorfCurrent->Anim.Mesh[MorfFrontDst].Rotation, 9);
      ChSetValue(MorfCurrent->Anim.Mesh[MorfBackDst].ScaleX, 90);
      if (Morph::Render() == 1) out.assign(FrameD, FrameD + FrameByteSize);
      out = std::string(irisgl::backendName()) + ":" + out;
    }
    const ssize_t n = write(fds[1], out.data(), out.size());
    _exit(n == ssize_t(out.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child failed)";
  return out;
}

TEST(MorfRenderGlx, TexturedMatchesOffScreen) {
  const std::string offScreen = TexturedInChild("");
  ASSERT_EQ(offScreen.substr(0, 7), "osmesa:") << offScreen.substr(0, 40);
  ASSERT_EQ(offScreen.size(), 7 + size_t(W) * H * 3);
  if (!haveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server;
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  const std::string glx = TexturedInChild(server.display);
  ASSERT_EQ(glx.substr(0, 4), "glx:") << glx.substr(0, 40);
  ASSERT_EQ(glx.size(), 4 + size_t(W) * H * 3);
  int worst = 0;
  for (size_t i = 0; i < size_t(W) * H * 3; ++i)
    worst = std::max(worst, std::abs(int(uint8_t(glx[4 + i])) - int(uint8_t(offScreen[7 + i]))));
  EXPECT_LE(worst, 2);
}

}  // namespace
