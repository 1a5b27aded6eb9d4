// Surface drawing: the layer slots, the material and lighting, what the draw, render and
// shadow slots draw by mode, flags, transparency and blending, the texture reload bits, and
// picking the outline and the handles.
#include "scene/coSurfaceDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "channels/crv.h"
#include "channels/vector.h"
#include "render/geFace.h"
#include "scene/coFaceList.h"
#include "scene/coSurface.h"
#include "scene/coTextureCache.h"
#include "tests/scene/kind_fixture.h"

namespace {

constexpr int32_t Width = 40, Height = 30;

// The layer services as a test sets them, and what the surface asked of them.
struct Services {
  int32_t newPicture = 0;
  std::vector<std::vector<int32_t>> crops, loaded;
  std::vector<int32_t> shadows;
  std::vector<uint8_t> matte = std::vector<uint8_t>(Width * Height, 0x80);
  bool noMatte = false;
};
Services* services = nullptr;

uint8_t* ShadowBuffer(int32_t layer) {
  services->shadows.push_back(layer);
  return services->noMatte ? nullptr : services->matte.data();
}
int32_t Crop(int32_t layer, int32_t withShadow, int32_t load, int32_t* x0, int32_t* y0,
             int32_t* x1, int32_t* y1) {
  services->crops.push_back({layer, withShadow, load});
  *x0 = 2, *y0 = 1, *x1 = Width - 3, *y1 = Height - 2;
  return services->newPicture;
}
void Loaded(int32_t layer, int32_t shadow) { services->loaded.push_back({layer, shadow}); }

class SurfaceDrawTest : public drawfix::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    CoSurfaceInitialize(Width, Height, grid(vertices_), grid(normals_));
    CoTextureTouchDefinition();
    CoTextureInit(scratch_.data());
    CoTextureInitializeFor("LINUX", Width, Height);
    services = &services_;
  }
  void TearDown() override {
    services = nullptr;
    CoSurfaceSetShadowBufferCallback(nullptr);
    CoSurfaceGetCropLayerCallback(nullptr, nullptr);
    // The state must not keep the fixture's grids.
    CoSurfaceInitialize(Width, Height, nullptr, nullptr);
    CoTextureTouchDefinition();
    CoTextureInit(nullptr);
    CoTextureInitializeFor("GL4DVGX-5.0", 720, 486);
    DrawTest::TearDown();
  }
  void install() {
    CoSurfaceSetShadowBufferCallback(ShadowBuffer);
    CoSurfaceGetCropLayerCallback(Crop, Loaded);
  }
  CoNode* surface(int32_t type = CO_SURFACE_SQUARE, bool withPicture = true) {
    CoNode* node = CoSurfaceAllocate(db_, "image1");
    EXPECT_NE(node, nullptr);
    CoSurfaceDrawSetSlots(node);
    CoSurface* s = CoSurfaceGet(node);
    CoSurfaceSetType(s, type);
    const int32_t layers[2] = {3, -1};
    CoNodeSetLayers(node, 0, 2, layers);
    if (withPicture) {
      void* images[2] = {picture_.data(), nullptr};
      const int32_t alpha[2] = {0, 0};
      CoNodeSetImages(node, 0, 1, images, alpha);
    }
    return node;
  }
  void drawLogged(CoNode* node, int32_t mode) {
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    CoNodeDraw(camera_, node, world, mode);
    stopLog();
  }
  void renderLogged(CoNode* node, int32_t quick, int32_t field) {
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    CoNodeRender(camera_, node, world, quick, field);
    stopLog();
  }
  static float (*grid(std::vector<float>& v))[3] { return reinterpret_cast<float(*)[3]>(v.data()); }
  // The colour in force at each outline rectangle.
  std::vector<uint32_t> outlineColours() const {
    std::vector<uint32_t> out;
    uint32_t colour = 0;
    for (const auto& c : calls_) {
      if (c.name == "cpack") colour = uint32_t(c.args.at(0));
      if (c.name == "rect") out.push_back(colour);
    }
    return out;
  }
  // Clears the window to black and runs the drawing under the camera.
  void drawInClearedWindow(const std::function<void()>& drawing) {
    cpack(0xff000000);
    clear();
    zclear();
    pushmatrix();
    ChCameraSetup(camera_);
    drawing();
    popmatrix();
  }
  // The first and last window columns of row y that are not black, after clearing the
  // window and running the drawing under the camera; -1, -1 when none.
  std::pair<int, int> litSpan(int y, const std::function<void()>& drawing) {
    drawInClearedWindow(drawing);
    uint32_t row[100] = {};
    lrectread(0, short(y), 99, short(y), row);
    int first = -1, last = -1;
    for (int x = 0; x < 100; ++x) {
      if ((row[x] & 0xffffff00u) == 0) continue;  // the colour bytes; the first is alpha
      if (first < 0) first = x;
      last = x;
    }
    return {first, last};
  }
  // The pixels of the 100 x 100 window that are not black after the drawing: their count and
  // the first and last lit column and row, or only the count 0.
  std::vector<int> litArea(const std::function<void()>& drawing) {
    drawInClearedWindow(drawing);
    std::vector<uint32_t> pixels(100 * 100);
    lrectread(0, 0, 99, 99, pixels.data());
    int lit = 0, x0 = 100, y0 = 100, x1 = -1, y1 = -1;
    for (int i = 0; i < 100 * 100; ++i) {
      if ((pixels[i] & 0xffffff00u) == 0) continue;
      ++lit;
      x0 = std::min(x0, i % 100), x1 = std::max(x1, i % 100);
      y0 = std::min(y0, i / 100), y1 = std::max(y1, i / 100);
    }
    return lit ? std::vector<int>{lit, x0, x1, y0, y1} : std::vector<int>{0};
  }
  // Pick names loaded for handles (0..15).
  size_t handleNames() const {
    size_t n = 0;
    for (const auto& c : logged("loadname")) n += c.at(0) >= 0 && c.at(0) <= 15;
    return n;
  }
  size_t count(const std::string& name) const { return logged(name).size(); }
  // Strips and polygons drawn: the picture, a texture or a shadow.
  size_t pictures() const {
    return count("bgnqstrip") + count("bgnpolygon") + count("bgntmesh");
  }

  std::vector<float> vertices_ = std::vector<float>(size_t(Width) * Height * 3);
  std::vector<float> normals_ = std::vector<float>(size_t(Width) * Height * 3);
  std::vector<uint8_t> scratch_ = std::vector<uint8_t>(size_t(Width) * Height * 4);
  std::vector<uint32_t> picture_ = std::vector<uint32_t>(size_t(Width) * Height, 0xff00ff00u);
  Services services_;
};

TEST_F(SurfaceDrawTest, LayerSlots) {
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);

  struct Visibility {
    float transparency;
    int32_t blend, visible;
  } visibility[] = {{0, 0, 1}, {99, 0, 1}, {100, 0, 0}, {100, 1, 1}};
  for (const Visibility& v : visibility) {
    CoSurfaceSetAttribute(s, SURFACE_TRANSPARENCY, v.transparency, 0, 0);
    CoSurfaceSetBlendMode(s, v.blend);
    int32_t layers[2], visible = -1;
    EXPECT_EQ(CoNodeGetLayers(node, layers, &visible), 2);
    EXPECT_EQ(layers[0], 3);
    EXPECT_EQ(layers[1], -1);
    EXPECT_EQ(visible, v.visible) << v.transparency << " " << v.blend;
  }

  // The layers are indexed by slot: slot 0 from a start at 0, slot 1 when the span reaches it.
  struct Span {
    int32_t first, count, layer, displacement;
  } spans[] = {{0, 1, 10, -1}, {0, 2, 10, 11}, {1, 1, -1, 11}, {1, 0, -1, -1}, {-1, 3, -1, -1}};
  for (const Span& p : spans) {
    const int32_t none[2] = {-1, -1}, layers[2] = {10, 11};
    CoNodeSetLayers(node, 0, 2, none);
    CoNodeSetLayers(node, p.first, p.count, layers);
    EXPECT_EQ(s->layer, p.layer) << p.first << "," << p.count;
    EXPECT_EQ(s->displacementLayer, p.displacement) << p.first << "," << p.count;
  }

  // The alpha weighting follows the picture that displaces the surface; the grids are
  // marked only when the surface is displaced.
  int32_t a = 0, b = 0;
  void* images[2] = {&a, &b};
  const int32_t alpha[2] = {1, 0};
  s->verticesDirty = 0;
  CoNodeSetImages(node, 0, 2, images, alpha);
  EXPECT_EQ(s->image, &a);
  EXPECT_EQ(s->displacementImage, &b);
  EXPECT_EQ(s->alphaWeighted, 1);
  EXPECT_EQ(s->verticesDirty, 0);
  CoSurfaceSetDisplacementMode(s, 1);
  s->verticesDirty = 0;
  const int32_t layers[2] = {3, 4};
  CoNodeSetLayers(node, 0, 2, layers);
  CoNodeSetImages(node, 0, 2, images, alpha);
  EXPECT_EQ(s->alphaWeighted, 0);
  EXPECT_EQ(s->verticesDirty, 1);
}

TEST_F(SurfaceDrawTest, MaterialAndLightingByShadingMode) {
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);
  CoSurfaceSetAttribute(s, SURFACE_SPECULAR_GREEN, 50, 0, 0);
  CoSurfaceSetAttribute(s, SURFACE_AMBIENT_BLUE, 20, 0, 0);
  CoSurfaceSetAttribute(s, SURFACE_SHININESS, 25, 0, 0);
  startLog();
  CoSurfaceDefineMaterial(s);
  stopLog();
  const std::vector<std::vector<double>> material = {
      {0, 1, SPECULAR, 1, 50 * 0.01f, 1, AMBIENT, 0, 0, 20 * 0.01f, SHININESS, 25 * 1.28f, ALPHA, 1}};
  EXPECT_EQ(logged("lmdef"), material);
  EXPECT_EQ(logged("lmbind"), (std::vector<std::vector<double>>{{MATERIAL, 1}}));

  // Lit, the colour drives ambient and diffuse or diffuse alone; unlit, the colour only.
  struct Case {
    int32_t lit, shading, colourMode;
  } cases[] = {{0, 1, LMC_COLOR}, {1, 0, LMC_AD}, {1, 2, LMC_AD}, {1, 1, LMC_DIFFUSE},
               {1, 3, LMC_DIFFUSE}, {0, 0, LMC_COLOR}};
  for (const Case& c : cases) {
    CoSurfaceSetShadingMode(s, c.shading);
    c.lit ? CoNodeFlag(node, LIT) : CoNodeUnFlag(node, LIT);
    drawLogged(node, 2);
    const auto modes = logged("lmcolor");
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes[0], std::vector<double>{double(c.colourMode)}) << c.shading;
    // The draw ends with the material released.
    EXPECT_EQ(modes.back(), std::vector<double>{LMC_COLOR});
    EXPECT_EQ(count("lmdef"), size_t(c.lit)) << c.shading;
    // Normals are computed only for lit drawing.
    EXPECT_EQ(CoSurfaceGetState()->updateNormals, c.lit) << c.shading;
  }
}

// Every lit node defines material 1. A 70% transparent face list (a 3D text) drawn before the
// surface in the same lit pass must not lend the surface its opacity.
TEST_F(SurfaceDrawTest, ALitSurfaceKeepsItsOpacityAfterATransparentFaceList) {
  picture_.assign(picture_.size(), 0xffffffffu);
  CoNode* text = CoFaceListAllocate(db_, "text");
  CurveStruct* outline = CrvBeginClosed(LINEAR, 2);
  const float corners[4][2] = {{-50, -50}, {-40, -50}, {-40, -40}, {-50, -40}};  // clear of the surface
  for (const auto& p : corners) CrvAddLinPt(outline, p);
  CrvEnd(outline);
  geFace* face = geFaceBeginNew();
  geFaceAddCurve(face, outline, 0, 0);
  geFaceEndNew(face);
  CoFaceListAddOneFace(text, face);
  CoFaceListSetAttribute(CoFaceListGet(text), CO_GEOMETRY_TRANSPARENCY, 70, 0, 0);
  surface();
  // The window's centre, after a lit draw of the scene.
  auto centre = [&] {
    cpack(0);
    clear();
    zclear();
    CoDrawAll(db_, 0, 1, 2, 0, -1);
    uint32_t pixel = 0;
    lrectread(50, 50, 50, 50, &pixel);
    return pixel;
  };
  CoNodeFlag(text, HIDDEN);
  const uint32_t alone = centre();
  CoNodeUnFlag(text, HIDDEN);
  const uint32_t afterText = centre();
  EXPECT_EQ(alone, 0xffffffffu) << std::hex << alone;  // opaque white
  EXPECT_EQ(afterText, alone) << std::hex << afterText;
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, WhatTheDrawShowsByModeFlagsAndTransparency) {
  struct Case {
    const char* name;
    int32_t type, mode, flags;
    float transparency;
    int32_t blend;
    bool picture;     // picture strips drawn
    size_t outlines;  // rectangles
  } cases[] = {
      {"picture and outline", CO_SURFACE_SQUARE, 2, 0, 0, 0, true, 1},
      {"wire frame only", CO_SURFACE_SQUARE, 1, 0, 0, 0, false, 1},
      {"icons off", CO_SURFACE_SQUARE, 2, NO_ICON, 0, 0, true, 0},
      {"icons off in wire frame", CO_SURFACE_SQUARE, 1, NO_ICON, 0, 0, false, 1},
      {"fully transparent", CO_SURFACE_SQUARE, 2, 0, 100, 0, false, 1},
      {"fully transparent but additive", CO_SURFACE_SQUARE, 2, 0, 100, 1, true, 1},
      {"bent surface", CO_SURFACE_BICUBIC, 2, 0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    CoNode* node = surface(c.type);
    CoSurface* s = CoSurfaceGet(node);
    CoNodeFlag(node, c.flags);
    CoSurfaceSetAttribute(s, SURFACE_TRANSPARENCY, c.transparency, 0, 0);
    CoSurfaceSetBlendMode(s, c.blend);
    drawLogged(node, c.mode);
    EXPECT_EQ(pictures() > 0, c.picture) << c.name;
    const auto rects = logged("rect");
    EXPECT_EQ(rects.size(), c.outlines) << c.name;
    for (const auto& r : rects)
      EXPECT_EQ(r, (std::vector<double>{0, 0, Width - 1, Height - 1})) << c.name;
    CoNodeDispose(&node);
  }
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, OutlineColourAndBlendingByState) {
  struct Case {
    int32_t flags, blend;
    uint32_t outline;
    std::vector<std::vector<double>> afunction, blendfunction;  // up to the outline
  } cases[] = {
      {CURRENT | SELECTED, 0, 0xff00ffff, {{0, AF_NOTEQUAL}, {0, AF_ALWAYS}},
       {{BF_SA, BF_MSA}, {BF_ONE, BF_ZERO}, {BF_SA, BF_MSA}, {BF_ONE, BF_ZERO}}},
      {SELECTED, 1, 0xffffffff, {{0, AF_ALWAYS}},
       {{BF_ONE, BF_MSA}, {BF_ONE, BF_ZERO}, {BF_SA, BF_MSA}, {BF_ONE, BF_ZERO}}},
      {0, 0, 0xff000000, {{0, AF_NOTEQUAL}, {0, AF_ALWAYS}},
       {{BF_SA, BF_MSA}, {BF_ONE, BF_ZERO}, {BF_SA, BF_MSA}, {BF_ONE, BF_ZERO}}},
  };
  for (const Case& c : cases) {
    CoNode* node = surface();
    CoNodeFlag(node, c.flags);
    CoSurfaceSetBlendMode(CoSurfaceGet(node), c.blend);
    drawLogged(node, 2);
    EXPECT_EQ(outlineColours(), std::vector<uint32_t>{c.outline}) << c.flags;
    EXPECT_EQ(logged("afunction"), c.afunction) << c.flags;
    EXPECT_EQ(logged("blendfunction"), c.blendfunction) << c.flags;
    CoNodeDispose(&node);
  }
  // A shadow's outline takes the request's colour.
  CoNode* node = surface();
  CoShadowInfo request{0.5f, 0x7f000000, 0xff123456, -1};
  MathMatrix world;
  MathMatrixIdentity(world);
  startLog();
  CoNodeDrawShadow(camera_, node, world, 2, &request);
  stopLog();
  EXPECT_EQ(outlineColours(), std::vector<uint32_t>{0xff123456});
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, TheOffsetMovesPictureOutlineAndWireFrameTogether) {
  picture_.assign(picture_.size(), 0xffffffffu);
  MathMatrix world;
  MathMatrixIdentity(world);
  CoNode* square = surface();
  CoNode* bicubic = surface(CO_SURFACE_BICUBIC);
  CoNodeFlag(bicubic, CURRENT);  // a yellow wire frame
  CoNode* textured = surface();
  CoNodeFlag(textured, CoSurfaceTextured);
  struct Case {
    const char* name;
    CoNode* node;
    int32_t mode;
    float offset;
    int first, last;  // columns of the window's middle row
  } cases[] = {
      // The picture's pixel centres lie from -19.5 to 19.5, plus the offset; the window's
      // column c is centred on c - 49.5.
      {"square picture", square, 2, 0, 31, 68},
      {"square picture moved", square, 2, 10, 41, 78},
      {"square texture", textured, 2, 0, 31, 68},
      {"square texture moved", textured, 2, 10, 41, 78},
      // The flat net spans the frame height, 30 units across.
      {"bicubic wire frame", bicubic, 1, 0, 34, 65},
      {"bicubic wire frame moved", bicubic, 1, 10, 44, 75},
  };
  for (const Case& c : cases) {
    CoSurfaceSetAttribute(CoSurfaceGet(c.node), SURFACE_OFFSET_X, c.offset, 0, 0);
    const auto span = litSpan(50, [&] { CoNodeDraw(camera_, c.node, world, c.mode); });
    EXPECT_EQ(span.first, c.first) << c.name;
    EXPECT_EQ(span.second, c.last) << c.name;
  }
}

// At 1:1 the texture of a flat square samples each picture pixel at its texel's centre, so
// the textured render shows the picture unchanged: neither shifted nor blended with its
// neighbours. Unlit the texture goes as one polygon, lit as strips with normals.
TEST_F(SurfaceDrawTest, ATexturedSquareAtOneToOneRendersItsPictureUnchanged) {
  CoTextureInitializeFor("GL4DVGX-5.0", Width, Height);  // what the platform answers
  // Memory bytes alpha, blue, green, red.
  auto colour = [](uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | 0xffu;
  };
  const uint32_t black = colour(0, 0, 0), white = colour(255, 255, 255), red = colour(255, 0, 0),
                 green = colour(0, 255, 0), blue = colour(0, 0, 255);
  struct Pattern {
    const char* name;
    std::function<uint32_t(int x, int y)> pixel;
  } patterns[] = {
      {"alternating columns", [&](int x, int) { return x & 1 ? green : red; }},
      {"alternating rows", [&](int, int y) { return y & 1 ? blue : red; }},
      {"one white pixel", [&](int x, int y) { return x == 20 && y == 15 ? white : black; }},
  };
  auto render = [&](int32_t lit) {
    drawInClearedWindow([&] { CoDrawAll(db_, 1, lit, 0, 0, -1); });
    std::vector<uint32_t> window(100 * 100);
    lrectread(0, 0, 99, 99, window.data());
    return window;
  };
  CoNode* node = surface();
  // Without a specular highlight, lit colours are the picture's under the light along +Z.
  CoSurface* s = CoSurfaceGet(node);
  for (int32_t code : {SURFACE_SPECULAR_RED, SURFACE_SPECULAR_GREEN, SURFACE_SPECULAR_BLUE})
    CoSurfaceSetAttribute(s, code, 0, 0, 0);
  for (const Pattern& p : patterns) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) picture_[size_t(y) * Width + x] = p.pixel(x, y);
    for (int32_t lit : {0, 1}) {
      SCOPED_TRACE(std::string(p.name) + (lit ? ", lit" : ", unlit"));
      CoNodeUnFlag(node, CoSurfaceTextured);
      const auto plain = render(lit);
      CoNodeFlag(node, CoSurfaceTextured);
      s->imageReload = -1;  // the new pattern
      const auto textured = render(lit);
      // The picture covers window columns 30..69 and rows 35..64.
      EXPECT_EQ(plain[50 * 100 + 50], p.pixel(20, 15));
      int differ = 0, first = -1;
      for (int i = 0; i < 100 * 100; ++i)
        if (plain[size_t(i)] != textured[size_t(i)] && ++differ == 1) first = i;
      EXPECT_EQ(differ, 0) << "first at column " << first % 100 << " row " << first / 100 << std::hex
                           << ": " << plain[size_t(std::max(first, 0))] << " plain, "
                           << textured[size_t(std::max(first, 0))] << " textured";
    }
  }
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, HandlesAndNetOnlyInHandleModes) {
  CoNode* node = surface(CO_SURFACE_BICUBIC);
  drawLogged(node, 2);
  const size_t plain = calls_.size();
  CoNodeFlag(node, HANDLES);
  drawLogged(node, 2);
  const size_t editing = calls_.size();
  EXPECT_GT(editing, plain);
  EXPECT_EQ(handleNames(), 12u);  // the corners and the other border points
  const auto red = std::vector<double>{0xff0000ff};
  auto colours = logged("cpack");
  EXPECT_EQ(std::count(colours.begin(), colours.end(), red), 0);
  // The current node's picked handle is drawn once more in red, unnamed.
  CoNodeFlag(node, CURRENT);
  node->node3D->lastPicked.part = 5;
  drawLogged(node, 2);
  EXPECT_EQ(handleNames(), 12u);
  colours = logged("cpack");
  EXPECT_EQ(std::count(colours.begin(), colours.end(), red), 1);
  CoNodeFlag(node, NO_ICON);
  drawLogged(node, 2);
  EXPECT_EQ(handleNames(), 0u);
}

TEST_F(SurfaceDrawTest, ShadowOfTheSurfacesOwnLayer) {
  install();
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);
  struct Case {
    int32_t requestLayer, expected;
  } cases[] = {{-1, 3}, {6, 6}};
  for (const Case& c : cases) {
    services_.shadows.clear();
    services_.crops.clear();
    CoShadowInfo request{0.4f, 0x99000000, 0xff000000, c.requestLayer};
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    CoNodeDrawShadow(camera_, node, world, 2, &request);
    stopLog();
    EXPECT_EQ(s->shadowLayer, c.expected);
    EXPECT_EQ(services_.crops, (std::vector<std::vector<int32_t>>{{c.expected, 1, 1}}));
    ASSERT_FALSE(services_.shadows.empty());
    EXPECT_EQ(services_.shadows.back(), c.expected);
    EXPECT_GT(pictures(), 0u);
    // No lighting, and the outline in the request's colour.
    EXPECT_EQ(count("lmdef"), 0u);
    EXPECT_EQ(count("rect"), 1u);

    startLog();
    CoNodeRenderShadow(camera_, node, world, 0, -1, &request);
    stopLog();
    EXPECT_EQ(services_.shadows.back(), c.expected);
    EXPECT_GT(pictures(), 0u);
    EXPECT_EQ(count("rect"), 0u);
  }

  // Without a shadow buffer nothing but the outline is drawn.
  services_.noMatte = true;
  CoShadowInfo request{0.4f, 0x99000000, 0xff000000, -1};
  MathMatrix world;
  MathMatrixIdentity(world);
  startLog();
  CoNodeDrawShadow(camera_, node, world, 2, &request);
  stopLog();
  EXPECT_EQ(pictures(), 0u);
  EXPECT_EQ(count("rect"), 1u);
  CoPatchSetTransparency(0);
}

// A square is displaced, and drawn from grids, only with its mode on and a picture to displace
// it. Without the picture its shadow, drawn from another layer's buffer, is the flat square's:
// not a quick grid left from when it was bent and built for another step, nor the shared
// full-resolution grid of the surface computed last.
TEST_F(SurfaceDrawTest, ASquaresShadowIsDrawnFromGridsOnlyWhenAPictureDisplacesIt) {
  install();
  // Square pixels: a net spans the picture as the flat square does.
  CoSurfaceSetAspectRatio(float(Width) / Height, 1);
  std::vector<uint32_t> displacement(size_t(Width) * Height, 0xff808080u);
  // Half the size of a flat net, so that a shadow drawn from its grids is seen.
  auto shrink = [](CoSurface* s) {
    for (auto& point : s->current.net.points)
      for (float& c : point) c *= 0.5f;
    CoSurfaceSetAllDirty(s);
  };
  CoNode* other = surface(CO_SURFACE_BILINEAR);
  shrink(CoSurfaceGet(other));
  MathMatrix world;
  MathMatrixIdentity(world);
  CoShadowInfo request{0, 0xffffffff, 0xffffffff, 6};
  auto shadow = [&](CoNode* node, int32_t quick) {
    services_.shadows.clear();
    const auto lit =
        litArea([&] { CoNodeRenderShadow(camera_, node, world, quick, -1, &request); });
    EXPECT_EQ(services_.shadows, std::vector<int32_t>{6});
    return lit;
  };

  struct Case {
    int32_t mode;
    bool image, quick;
  } cases[] = {{0, false, true}, {0, false, false}, {0, true, true}, {0, true, false},
               {1, false, true}, {1, false, false}, {1, true, true}, {1, true, false}};
  for (const bool textured : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(textured ? "textured" : "untextured") + " mode " +
                               std::to_string(c.mode) + (c.image ? " image" : " no image") +
                               (c.quick ? " quick" : " full");
      CoSurfaceSetQuickStep(2);
      CoNode* flat = surface(CO_SURFACE_SQUARE, false);
      if (textured) CoNodeFlag(flat, CoSurfaceTextured);
      const std::vector<int> expected = shadow(flat, c.quick);
      CoNodeDispose(&flat);
      ASSERT_GT(expected[0], 0) << name;

      // Bent and drawn at quick step 10 once, then made a square without a picture of its own.
      CoNode* node = surface(CO_SURFACE_BICUBIC, false);
      CoSurface* s = CoSurfaceGet(node);
      if (textured) CoNodeFlag(node, CoSurfaceTextured);
      shrink(s);
      CoSurfaceSetQuickStep(10);
      CoSurfaceComputeQuickGrid(s);
      ASSERT_NE(s->quickVertices, nullptr) << name;
      CoSurfaceResetNet(s);
      CoSurfaceSetType(s, CO_SURFACE_SQUARE);
      CoSurfaceSetDisplacementMode(s, c.mode);
      if (c.image) {
        const int32_t layers[2] = {3, 4};
        CoNodeSetLayers(node, 0, 2, layers);
        void* images[2] = {nullptr, displacement.data()};
        const int32_t alpha[2] = {0, 0};
        CoNodeSetImages(node, 0, 2, images, alpha);
      }
      CoSurfaceSetQuickStep(2);
      CoSurfaceComputeGrid(CoSurfaceGet(other));  // the shared grid holds the other surface
      const std::vector<int> got = shadow(node, c.quick);
      if (c.mode && c.image) {
        // Drawn from its own grid, which samples the frame a little differently.
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (size_t i = 1; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 2) << name;
      } else {
        EXPECT_EQ(got, expected) << name;
      }
      CoNodeDispose(&node);
    }
  }
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, TexturedFieldsClearTheirReloadBitOnceLoaded) {
  install();
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);
  CoNodeFlag(node, CoSurfaceTextured);

  services_.newPicture = 1;
  renderLogged(node, 0, 0);
  EXPECT_EQ(s->imageReload, ~2);
  EXPECT_EQ(s->rowStep, 2);
  EXPECT_GT(count("texbind"), 0u);
  EXPECT_EQ(services_.loaded.back(), (std::vector<int32_t>{3, 0}));
  services_.newPicture = 0;
  // The texture is modulated by the diffuse colour, each percentage x 2.555 truncated.
  const float diffuse[3] = {98, 20, 100};
  ChVectorSetValue(s->diffuse, diffuse);
  renderLogged(node, 0, 1);
  EXPECT_EQ(s->imageReload, ~6);
  const auto colours = logged("cpack");
  EXPECT_NE(std::find(colours.begin(), colours.end(), std::vector<double>{0xffff33fa}),
            colours.end());
  renderLogged(node, 0, -1);
  EXPECT_EQ(s->imageReload, ~7);
  EXPECT_EQ(s->rowStep, 1);

  // A board that cannot texture single fields draws them from the pixels; frames and
  // shadows of a frame stay textured only where it can.
  CoTextureInit(nullptr);
  renderLogged(node, 0, 0);
  EXPECT_EQ(count("texbind"), 0u);
  EXPECT_GT(pictures(), 0u);
  renderLogged(node, 0, -1);
  EXPECT_GT(count("texbind"), 0u);
  CoShadowInfo request{0.5f, 0x7f000000, 0xff000000, -1};
  MathMatrix world;
  MathMatrixIdentity(world);
  startLog();
  CoNodeRenderShadow(camera_, node, world, 0, -1, &request);
  stopLog();
  EXPECT_EQ(count("texbind"), 0u);
  EXPECT_GT(pictures(), 0u);
  CoTextureInit(scratch_.data());
  startLog();
  CoNodeRenderShadow(camera_, node, world, 0, -1, &request);
  stopLog();
  EXPECT_GT(count("texbind"), 0u);
  CoPatchSetTransparency(0);

  // Without a picture nothing loads and the bits stay.
  s->image = nullptr;
  services_.newPicture = 1;
  const size_t loads = services_.loaded.size();
  renderLogged(node, 0, -1);
  EXPECT_EQ(s->imageReload, -1);
  EXPECT_EQ(services_.loaded.size(), loads);
  EXPECT_EQ(count("texbind"), 0u);
}

TEST_F(SurfaceDrawTest, WithoutServicesTheWholeFrameReloadsEveryTime) {
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);
  s->cropX0 = 5;
  s->imageReload = 0;
  drawLogged(node, 2);
  EXPECT_EQ(s->cropX0, 0);
  EXPECT_EQ(s->cropX1, Width - 1);
  EXPECT_EQ(s->cropY1, Height - 1);
  EXPECT_EQ(s->imageReload, -1);
  EXPECT_EQ(CoSurfaceGetShadowBuffer(3), nullptr);
}

TEST_F(SurfaceDrawTest, RenderAppliesTheMotionMatrixAndSkipsInvisibleSurfaces) {
  picture_.assign(picture_.size(), 0xffffffffu);
  CoNode* node = surface();
  CoSurface* s = CoSurfaceGet(node);
  // Whether the window's centre is covered after a render.
  auto centre = [&] {
    MathMatrix world;
    MathMatrixIdentity(world);
    const auto span = litSpan(50, [&] { CoNodeRender(camera_, node, world, 0, -1); });
    return span.first >= 0 && span.first <= 50 && span.second >= 50;
  };
  EXPECT_TRUE(centre());
  MathMatrix motion;
  drawfix::Translation(motion, 45, 0, 0);
  CoSurfaceSetMatrix(s, 1, motion);
  EXPECT_FALSE(centre());
  CoSurfaceSetMatrix(s, 0, nullptr);
  EXPECT_TRUE(centre());

  // A full render of a bent surface draws the full-resolution grid, a quick one its own.
  CoNode* bicubic = surface(CO_SURFACE_BICUBIC);
  renderLogged(bicubic, 1, -1);
  EXPECT_NE(CoSurfaceGetState()->lastSurface, CoSurfaceGet(bicubic));
  EXPECT_NE(CoSurfaceGet(bicubic)->quickVertices, nullptr);
  renderLogged(bicubic, 0, -1);
  EXPECT_EQ(CoSurfaceGetState()->lastSurface, CoSurfaceGet(bicubic));
  EXPECT_GT(pictures(), 0u);

  CoSurfaceSetAttribute(s, SURFACE_TRANSPARENCY, 100, 0, 0);
  renderLogged(node, 0, -1);
  EXPECT_EQ(pictures(), 0u);
  EXPECT_EQ(count("zbuffer"), 0u);
  CoSurfaceSetBlendMode(s, 1);
  renderLogged(node, 0, -1);
  EXPECT_GT(pictures(), 0u);
  CoPatchSetTransparency(0);
}

TEST_F(SurfaceDrawTest, PickingHandlesFirstThenTheOutline) {
  CoNode* square = surface();
  CoNode* bicubic = surface(CO_SURFACE_BICUBIC);
  CoNodeFlag(bicubic, HANDLES);
  drawLogged(bicubic, 2);  // builds the quick grid the outline is drawn from
  MathMatrix world;
  MathMatrixIdentity(world);

  struct Case {
    const char* name;
    CoNode* node;
    int32_t handles;
    float x, y;
    int32_t picked, part;
  } cases[] = {
      {"square outline", square, 0, (Width - 1) / 2.0f, 0, 1, 0},
      {"inside the square", square, 0, 0, 0, 0, -1},
      {"bicubic handle", bicubic, 1, -5, -15, 1, 1},
      {"bicubic corner handle", bicubic, 1, 15, 15, 1, 15},
      {"bicubic without handles", bicubic, 0, -5, -15, 1, -1},
      {"missed", bicubic, 1, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    kindfix::PointAt(c.x, c.y);
    CoPickRecord part{-1, 0, 0, {0, 0}};
    EXPECT_EQ(CoNodePick(camera_, c.node, world, c.handles, &part), c.picked) << c.name;
    EXPECT_EQ(part.part, c.part) << c.name;
  }
  EXPECT_EQ(CoNodePick(nullptr, square, world, 0, nullptr), 0);

  // A frame grown since the last draw: the pick builds the outline's grid for it first,
  // never drawing the larger frame's outline from the smaller grid.
  std::vector<float> vertices(size_t(4 * Width) * (4 * Height) * 3), normals(vertices.size());
  CoSurfaceInitialize(4 * Width, 4 * Height, grid(vertices), grid(normals));
  kindfix::PointAt(-5, -15);
  CoPickRecord part{-1, 0, 0, {0, 0}};
  EXPECT_EQ(CoNodePick(camera_, bicubic, world, 0, &part), 1);
  CoSurfaceInitialize(Width, Height, grid(vertices_), grid(normals_));
}

}  // namespace
