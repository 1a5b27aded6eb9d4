// Lighting: materials, lights and models of lmdef bound by lmbind, lmcolor and nmode, against
// the same scenes lit by plain OpenGL; and when primitives are lit at all.
#include <cmath>
#include <vector>

#include "tests/platform/irisgl/lighting_scenes.h"
#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

using namespace lighting_scenes;

// Fixture for tests that change lighting bindings, which are global state: a test binds what it
// needs and TearDown undoes it. lightFromTheFront binds only the light, so the caller still
// chooses when the material and the model take effect.
class Lighting : public ScreenTest {
 protected:
  // Binding index 0 unbinds a target. Definitions made with lmdef are not removed here, only the
  // bindings and modes.
  void TearDown() override {
    for (short i = 0; i < 8; ++i) lmbind(short(LIGHT0 + i), 0);
    lmbind(MATERIAL, 0);
    lmbind(LMODEL, 0);
    lmcolor(LMC_COLOR);
    nmode(NAUTO);
    ScreenTest::TearDown();
  }
  // Material, model (no ambient light) and a white light from +z, all of `index`; the
  // light is bound as the first.
  static void lightFromTheFront(short index, const float* material) {
    const float model[] = {AMBIENT, 0, 0, 0, LMNULL};
    // The fourth POSITION value, 0, makes the light directional: it shines along the z axis from
    // infinity, with the same strength at every point.
    const float light[] = {LCOLOR, 1, 1, 1, POSITION, 0, 0, 1, 0, LMNULL};
    lmdef(DEFMATERIAL, index, 0, material);
    lmdef(DEFLMODEL, index, 0, model);
    lmdef(DEFLIGHT, index, 0, light);
    lmbind(LIGHT0, index);
  }
  static std::vector<uint32_t> front() {
    std::vector<uint32_t> px(size_t(W) * H);
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, px.data());
    return px;
  }
};

TEST_F(Lighting, ScenesEqualPlainOpenGl) {
  const float alpha = kAlpha;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    lightingView();
    // Taken before drawing, because light positions are fixed by the matrices current when a light
    // is bound, while the vertices use those current at the draw.
    LayerMatrices atBind = layerMatrices();
    drawLitCase(c);
    std::vector<uint32_t> drawn = front();
    LayerMatrices atDraw = layerMatrices();
    ReferencePicture ref = drawReference(W, H, [&](const irisgl::detail::GlApi& g) {
      const float diffuse[4] = {0.7f, 0.6f, 0.5f, alpha}, ambient[4] = {0.2f, 0.1f, 0.1f, 1},
                  specular[4] = {0.8f, 0.7f, 0.9f, 1};
      g.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
      g.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
      g.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
      g.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 40);
      const float modelAmbient[4] = {0.1f, 0.15f, 0.1f, 1};
      g.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
      g.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, c.localViewer);
      g.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, c.twoSide);
      // OpenGL transforms a light's position and spot direction by the modelview matrix current at
      // glLightfv, so the bind-time matrices must be loaded before the loop and the draw-time ones
      // only after it.
      loadLayerMatrices(g, atBind);
      for (int i = 0; i < c.lightCount; ++i) {
        const Light& l = lights()[i];
        GLenum n = GL_LIGHT0 + GLenum(i);
        const float colour[4] = {l.colour[0], l.colour[1], l.colour[2], 1}, none[4] = {0, 0, 0, 1};
        g.glLightfv(n, GL_POSITION, l.position);
        g.glLightfv(n, GL_SPOT_DIRECTION, l.direction);
        g.glLightfv(n, GL_AMBIENT, none);
        g.glLightfv(n, GL_DIFFUSE, colour);
        g.glLightfv(n, GL_SPECULAR, colour);
        g.glLightf(n, GL_SPOT_EXPONENT, l.exponent);
        g.glLightf(n, GL_SPOT_CUTOFF, l.spread);
        g.glEnable(n);
      }
      loadLayerMatrices(g, atDraw);
      bool tracks = c.lmcolorMode == LMC_DIFFUSE || c.lmcolorMode == LMC_AD;
      if (tracks) {
        // The tracked face and property are chosen before enabling: OpenGL starts with ambient and
        // diffuse tracked, so enabling first would overwrite the ambient set above in the
        // LMC_DIFFUSE cases.
        g.glColorMaterial(GL_FRONT_AND_BACK, c.lmcolorMode == LMC_AD ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
        g.glEnable(GL_COLOR_MATERIAL);
      }
      if (c.normals == NNORMALIZE) g.glEnable(GL_NORMALIZE);
      g.glEnable(GL_LIGHTING);
      grid(c.normalScale, [&](int, int i, int k, const float* v, const float* n, uint32_t colour) {
        // The callback runs once per vertex, so a strip opens at its first vertex and closes at
        // the second vertex of column kCells.
        if (i == 0 && k == 0) g.glBegin(GL_QUAD_STRIP);
        // The material gives the alpha.
        g.glColor4ub(GLubyte(colour), GLubyte(colour >> 8), GLubyte(colour >> 16),
                     GLubyte(std::lround(alpha * 255)));
        g.glNormal3f(n[0], n[1], n[2]);
        g.glVertex3f(v[0], v[1], v[2]);
        if (i == kCells && k == 1) g.glEnd();
      });
    });
    // One step of difference is allowed for rounding.
    PictureDifference d = compareColour(drawn, ref.colour);
    EXPECT_LE(d.most, 1) << "at " << d.at % W << "," << d.at / W << ": " << std::hex
                         << drawn[d.at] << " for " << ref.colour[d.at];
    // Two black pictures would also compare equal, so more than a third of the pixels must have
    // some colour; alpha is masked off.
    size_t lit = 0;
    for (uint32_t v : drawn) lit += (v & 0xffffff) != 0;
    EXPECT_GT(lit, size_t(W * H / 3)) << "the surface covers the window";
    // TearDown runs only after the whole loop, so a light left bound here would also light a later
    // case that uses fewer.
    for (short i = 0; i < 8; ++i) lmbind(short(LIGHT0 + i), 0);
  }
}

// Lit while a material and a model are bound; under LMC_COLOR a colour given after the
// last normal is drawn as it is.
TEST_F(Lighting, LitWhileMaterialAndModelAreBound) {
  // Blue under a white light facing the normal gives 1 x 1 x 255, packed 0xffff0000, which can't
  // be mistaken for the green set by cpack.
  const float material[] = {DIFFUSE, 0, 0, 1, AMBIENT, 0, 0, 0, LMNULL};
  lightFromTheFront(3, material);
  static const float up[3] = {0, 0, 1};
  auto square = [](bool withNormal) {
    cpack(0xff00ff00);
    // Without this call the current normal stays the one an earlier step set; "colours ignored"
    // relies on that, so the order of the steps matters.
    if (withNormal) n3f(up);
    rectf(0, 0, 9, 9);
    static const float corners[4][2] = {{20, 0}, {29, 0}, {29, 9}, {20, 9}};
    bgnpolygon();
    for (const auto& p : corners) v2f(p);
    endpolygon();
  };
  struct Step {
    const char* name;
    short material, model;
    int32_t mode;
    bool normalLast;
    uint32_t polygon;
  } steps[] = {
      {"nothing bound", 0, 0, LMC_COLOR, true, 0xff00ff00},
      {"material only", 3, 0, LMC_COLOR, true, 0xff00ff00},
      {"material and model, normal last", 3, 3, LMC_COLOR, true, 0xffff0000},
      {"material and model, colour last", 3, 3, LMC_COLOR, false, 0xff00ff00},
      {"colours ignored", 3, 3, LMC_NULL, false, 0xffff0000},
      {"material unbound", 0, 3, LMC_COLOR, true, 0xff00ff00},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Clearing to black keeps an earlier step's square from passing for this one's.
    cpack(0);
    clear();
    lmbind(MATERIAL, s.material);
    lmbind(LMODEL, s.model);
    lmcolor(s.mode);
    square(s.normalLast);
    EXPECT_EQ(at(25, 5), s.polygon);
    EXPECT_EQ(at(5, 5), 0xff00ff00u) << "rectangles are not lit";
  }
}

TEST_F(Lighting, SphereIsLitAndRound) {
  const float material[] = {DIFFUSE, 1, 1, 1, AMBIENT, 0, 0, 0, LMNULL};
  lightFromTheFront(4, material);
  lmbind(MATERIAL, 4);
  lmbind(LMODEL, 4);
  // In this mode ortho sets the projection alone, so its scaling doesn't reach the normals.
  mmode(MVIEWING);
  ortho(-0.5f, W - 0.5f, -0.5f, H - 0.5f, -100, 100);
  const float sphere[4] = {32, 24, 0, 20};
  sphdraw(sphere);
  EXPECT_EQ(at(32, 24) & 0xffffff, 0xffffffu) << "facing the light";
  // At 19 of the radius 20 the normal's z is sqrt(1 - 0.95^2), about 0.31, so red is near 0x50;
  // above 0 shows that the sphere still covers the pixel.
  EXPECT_LT(at(51, 24) & 0xff, 0x60u) << "the rim turns away";
  EXPECT_GT(at(51, 24) & 0xff, 0u);
  // This is 22 pixels from the centre and the next point 21, both past the radius. The test
  // doesn't clear, so it counts on a black screen at the start.
  EXPECT_EQ(at(54, 24), 0u) << "outside the sphere";
  EXPECT_EQ(at(32, 45), 0u);
}

}  // namespace
