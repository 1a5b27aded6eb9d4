// The texture drawing path: the texture definitions, the loads through the image layer, the
// textured rectangle's corners and texture coordinates, the alphas of the layer and the
// shadow, the field reloads and the anti-aliasing passes of the full and final drawings.
#include <gtest/gtest.h>

#include <vector>

#include "render/render.h"
#include "tests/render/draw_fixture.h"

namespace {

// The corners of each textured polygon: x, y and s, t.
struct Quad {
  std::vector<std::vector<double>> corners;  // x, y, s, t
  double colour = 0;
};

std::vector<Quad> quadsOf(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Quad> out;
  double colour = 0;
  std::vector<double> st;
  for (const auto& c : calls) {
    if (c.name == "cpack") colour = c.args[0];
    if (c.name == "bgnpolygon") out.push_back({{}, colour});
    if (c.name == "t2f") st = c.args;
    if (c.name == "v2f" && !out.empty()) out.back().corners.push_back({c.args[0], c.args[1], st[0], st[1]});
  }
  return out;
}

TEST(RenderTextureQuad, CornersAndTextureCoordinates) {
  RenderState state(720, 486, false);
  RenderTextureHeightLimit = 512;
  const double s = 720.0 / 1024, t = 486.0 / 512;
  // The whole frame, and a box past the frame, which is clamped to it.
  for (auto box : {std::array<int16_t, 4>{0, 719, 0, 485}, {-9, 800, -3, 600}}) {
    CallLog log;
    RenderDrawTexturedQuad(200, box[0], box[1], box[2], box[3], 1);
    log.stop();
    const auto quads = quadsOf(log.calls);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, double(200u << 24 | 0x00FFFFFFu));
    const std::vector<std::vector<double>> want = {
        {-0.5, -0.5, 0, 0}, {719.5, -0.5, s, 0}, {719.5, 485.5, s, t}, {-0.5, 485.5, 0, t}};
    ASSERT_EQ(quads[0].corners.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(quads[0].corners[i][k], want[i][k], 1e-6) << i << " " << k;
    EXPECT_NEAR(s, 0.703125, 1e-9);
    EXPECT_NEAR(t, 0.949219, 1e-6);
    // Bound to texture 1 and environment 1 while drawn, unbound after.
    const auto binds = log.named("texbind");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].args[1], 1);
    EXPECT_EQ(binds[1].args[1], 0);
  }
  // A box inside the frame: the texture coordinates of its own pixels.
  CallLog log;
  RenderDrawTexturedQuad(255, 100, 199, 50, 60, 2);
  log.stop();
  const auto quad = quadsOf(log.calls).at(0);
  EXPECT_NEAR(quad.corners[0][2], 100.0 / 719 * s, 1e-6);
  EXPECT_NEAR(quad.corners[2][3], 60.0 / 485 * t, 1e-6);
}

// A texture-path scene: image-layer buffers on the board.
struct TextureScene : Scene {
  TextureScene() : Scene(40, 28, [](int x, int y) { return x > 4 && x < 35 && y > 3 && y < 24 ? 255 : 0; }) {
    GraphicsILBuffers = 1;
    GraphicsAcbuf = 1;
    open();
  }
};

TEST(RenderTexturePath, DefinitionsAndTheLoadThroughTheImageLayer) {
  TextureScene scene;
  RenderContext* c = scene.c;
  ASSERT_EQ(c->renderType, 1);
  CallLog log;
  RenderDefineTextures(c);
  RenderDefineTextures(c);  // defined once
  log.stop();
  const auto defs = log.named("texdef2d");
  ASSERT_EQ(defs.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::vector<double> want = {double(i + 1), 4, 1024, double(RenderTextureHeightLimit), 0, 256, 544, 512,
                                      544, 3840, 768, 770, 1536, 1632, 1792, 1808, 0};
    EXPECT_EQ(defs[size_t(i)].args, want);
  }
  EXPECT_EQ(log.named("tevdef").at(0).args, (std::vector<double>{1, 257, 0}));
  EXPECT_EQ(log.named("tevbind").at(0).args, (std::vector<double>{0, 1}));
  EXPECT_EQ(c->textureDefDirty, 0);

  CallLog load;
  RenderLoadTexture(1, scene.layer.data());
  load.stop();
  const std::vector<std::vector<double>> writes = {{0, 1, 39, 28}, {1, 0, 40, 27}, {0, 0, 39, 27}};
  std::vector<std::vector<double>> got;
  for (const auto& k : load.named("lrectwrite")) got.push_back(k.args);
  EXPECT_EQ(got, writes);
  EXPECT_EQ(load.named("ildraw").front().args[0], 1);
  EXPECT_EQ(load.named("ildraw").back().args[0], 0);
  EXPECT_EQ(load.named("readsource").front().args[0], SRC_ILBUFFER_1);
  EXPECT_EQ(load.named("fbsubtexload").at(0).args, (std::vector<double>{0, 0, 0, 1, 0, 1, 0, 1, 2}));
}

TEST(RenderTexturePath, LayerAndShadowAlphas) {
  TextureScene scene;
  RenderContext* c = scene.c;
  RenderSetModes(c, 1, 1, 1, 0, 1);
  RenderSetTransparency(c, 50);
  RenderSetShadowSoftness(c, 5);
  std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
  CallLog log;
  EXPECT_EQ(RenderFull(c, destination.data()), 1);
  log.stop();
  const auto quads = quadsOf(log.calls);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].colour, double(0xFFFFFFFFu)) << "the shadow is drawn opaque";
  EXPECT_EQ(quads[1].colour, double(128u << 24 | 0x00FFFFFFu)) << "transparency 50";
  // The whole-frame box grown by the softness is held to the frame.
  EXPECT_EQ(quads[0].corners[0], (std::vector<double>{-0.5, -0.5, 0, 0}));
  EXPECT_EQ(quads[0].corners[2][0], 39.5);
  EXPECT_EQ(quads[0].corners[2][1], 27.5);
}

// A layer of colour already weighted by its alpha fades colour and alpha alike: the quad's
// colour is the alpha's grey, so that at 100 % transparency the back is left as it is.
TEST(RenderTexturePath, AWeightedLayerFadesItsColourWithItsAlpha) {
  const struct {
    int32_t blend;
    int32_t transparency;
    uint32_t colour;
  } cases[] = {
      {0, 50, 128u << 24 | 0x00FFFFFFu},
      {1, 50, 128u << 24 | 0x00808080u},
      {1, 0, 0xFFFFFFFFu},
      {1, 100, 0u},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << k.blend << ", transparency " << k.transparency);
    TextureScene scene;
    RenderContext* c = scene.c;
    RenderSetModes(c, 1, 1, 1, 0, 0);
    RenderSetBlendingMode(c, k.blend);
    RenderSetTransparency(c, float(k.transparency));
    std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
    CallLog log;
    EXPECT_EQ(RenderFull(c, destination.data()), 1);
    log.stop();
    const auto quads = quadsOf(log.calls);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, double(k.colour));
    if (k.blend == 1 && k.transparency == 100) {
      EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + FramePixelSize * 3, scene.back.begin()))
          << "the back as it is";
    }
  }
}

TEST(RenderTexturePath, FieldsReloadAndStayDirty) {
  TextureScene scene;
  RenderContext* c = scene.c;
  RenderSetModes(c, 1, 1, 1, 0, 0);
  std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
  const auto loads = [](const CallLog& log, int index) {
    size_t n = 0;
    for (const auto& k : log.named("fbsubtexload")) n += k.args[3] == index;
    return n;
  };
  const struct {
    int16_t field;
    size_t layerLoads;
    int32_t dirtyAfter;
  } steps[] = {{3, 1, 0}, {3, 0, 0}, {1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {3, 0, 0}};
  for (const auto& k : steps) {
    SCOPED_TRACE(k.field);
    CallLog log;
    RenderFinal(c, destination.data(), k.field);
    log.stop();
    EXPECT_EQ(loads(log, 1), k.layerLoads);
    EXPECT_EQ(c->frontTextureDirty, k.dirtyAfter);
    // Fields load both pictures; frames the shadow only with the shadow on.
    EXPECT_EQ(loads(log, 2), k.field == 3 ? 0u : 1u);
  }
}

TEST(RenderTexturePath, FourPassesInFullAndFinal) {
  TextureScene scene;
  RenderContext* c = scene.c;
  RenderSetAA(c, 2, 1.0f);
  std::vector<uint8_t> destination(size_t(FrameBufferSize), 0);
  for (int final = 0; final < 2; ++final) {
    SCOPED_TRACE(final);
    CallLog log;
    if (final) RenderFinal(c, destination.data(), 3);
    else RenderFull(c, destination.data());
    log.stop();
    const auto acc = log.named("acbuf");
    ASSERT_EQ(acc.size(), 6u);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(acc[i].args, (std::vector<double>{AC_ACCUMULATE, 1}));
    EXPECT_EQ(acc[5].args, (std::vector<double>{AC_RETURN, 0.25}));
    EXPECT_EQ(quadsOf(log.calls).size(), 4u);
  }
  // Without front and matte only the background is drawn, in one pass.
  RenderSetModes(c, 0, 1, 0, 0, 0);
  CallLog log;
  RenderFull(c, destination.data());
  log.stop();
  EXPECT_EQ(log.count("acbuf"), 0u);
  EXPECT_EQ(log.count("bgnpolygon"), 0u);
  EXPECT_TRUE(std::equal(destination.begin(), destination.begin() + FramePixelSize * 3, scene.back.begin()));
  RenderFinalTexture(nullptr, destination.data(), 3);
}

TEST(RenderTexturePath, QuickDrawingLoadsOnlyWhatChanged) {
  TextureScene scene;
  RenderContext* c = scene.c;
  RenderSetModes(c, 1, 1, 1, 0, 1);
  size_t loads[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i == 2) RenderTouchTexture(c);
    CallLog log;
    RenderQuick(c);
    log.stop();
    loads[i] = log.count("fbsubtexload");
    EXPECT_EQ(RenderViewer, 1);
    EXPECT_EQ(quadsOf(log.calls).size(), 2u) << "the shadow and the layer";
    EXPECT_EQ(log.named("mmode").at(0).args[0], MVIEWING);
  }
  EXPECT_EQ(loads[0], 2u) << "both pictures at the first drawing";
  EXPECT_EQ(loads[1], 0u);
  EXPECT_EQ(loads[2], 2u) << "again once touched";
}

}  // namespace
