// Texture and texture-environment bindings: kept per window, id 0 unbinds, other targets and
// negative ids change nothing, and display objects bind when they are drawn.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"
#include "tests/platform/irisgl/texture_scenes.h"

namespace {

// Tests texture binding at two levels: as ids recorded in a window's drawing state, and as pixels
// on the screen. The binding tests compare that record after calls, window switches and display
// object playback. The picture tests draw through the layer, read the front buffer back with
// front(), and compare it with plain OpenGL, with computed texels or with another drawing. They
// reuse texture id 1 and environment 1, so those that define textures release them at the end
// through TX_TEXTURE_IDLE.
class Bindings : public ScreenTest {
 protected:
  static std::pair<int32_t, int32_t> bound() {
    // Reads whichever window is current, so the answer changes with winopen and winset as well as
    // with binds.
    const irisgl::detail::Window* w = irisgl::detail::current();
    return {w->ds.texture, w->ds.texEnv};
  }
};

TEST_F(Bindings, BindUnbindAndIgnore) {
  EXPECT_EQ(bound(), std::make_pair(0, 0)) << "a new window binds nothing";
  // The steps build on each other: each expected pair includes what earlier steps left bound, so
  // reordering them changes the wanted values.
  struct Step {
    const char* name;
    std::function<void()> call;
    int32_t texture, env;
  } steps[] = {
      {"texture", [] { texbind(TX_TEXTURE_0, 3); }, 3, 0},
      {"environment", [] { tevbind(TV_ENV0, 2); }, 3, 2},
      {"another texture", [] { texbind(TX_TEXTURE_0, 7); }, 7, 2},
      {"unknown texture target", [] { texbind(TX_TEXTURE_0 + 1, 9); }, 7, 2},
      {"unknown environment target", [] { tevbind(TV_ENV0 + 1, 9); }, 7, 2},
      {"negative ids", [] { texbind(TX_TEXTURE_0, -1); tevbind(TV_ENV0, -1); }, 7, 2},
      {"texture unbound", [] { texbind(TX_TEXTURE_0, 0); }, 0, 2},
      {"environment unbound", [] { tevbind(TV_ENV0, 0); }, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.call();
    EXPECT_EQ(bound(), std::make_pair(s.texture, s.env));
  }
}

TEST_F(Bindings, PerWindowAndInDisplayObjects) {
  texbind(TX_TEXTURE_0, 4);
  prefposition(0, 9, 0, 9);
  int32_t other = winopen("other");
  EXPECT_EQ(bound(), std::make_pair(0, 0));
  // Only the environment is bound here and only the texture in the first window, so a binding
  // leaking either way would show: the pairs must stay (4, 0) and (0, 5).
  tevbind(TV_ENV0, 5);
  winset(gid_);
  EXPECT_EQ(bound(), std::make_pair(4, 0));

  Object obj = genobj();
  makeobj(obj);
  texbind(TX_TEXTURE_0, 6);
  tevbind(TV_ENV0, 8);
  closeobj();
  EXPECT_EQ(bound(), std::make_pair(4, 0)) << "recording binds nothing";
  callobj(obj);
  EXPECT_EQ(bound(), std::make_pair(6, 8));
  delobj(obj);

  // The object was called with the first window current, so its 6 and 8 must not have reached this
  // one.
  winset(other);
  EXPECT_EQ(bound(), std::make_pair(0, 5));
  winclose(other);
  winset(gid_);
}

}  // namespace

namespace {

using namespace texture_scenes;

// Textured scenes against the same scene drawn with plain OpenGL.
class Textures : public ScreenTest {
 protected:
  // The same texels as OpenGL takes them plainly (no row padding).
  static void referenceTexture(const irisgl::detail::GlApi& g, int components) {
    // Rows are packed tightly in red-first order, while frameTexels stores the same texels alpha
    // or blue first with padded rows. With three components a row is 30 bytes here and 32 there.
    std::vector<uint8_t> plain;
    for (int y = 0; y < TH; ++y)
      for (int x = 0; x < TW; ++x) {
        Texel t = texel(x, y);
        if (components == 4) plain.insert(plain.end(), {t.r, t.g, t.b, t.a});
        if (components == 3) plain.insert(plain.end(), {t.r, t.g, t.b});
        if (components == 2) plain.insert(plain.end(), {t.r, t.a});
      }
    GLenum format = components == 4 ? GL_RGBA : components == 3 ? GL_RGB : GL_LUMINANCE_ALPHA;
    GLenum internal = components == 4 ? GL_RGBA8 : components == 3 ? GL_RGB8 : GL_LUMINANCE8_ALPHA8;
    // The default alignment of 4 would make OpenGL step 32 bytes per 30-byte row, skewing the
    // picture and reading past the end of the vector.
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), TW, TH, 0, format, GL_UNSIGNED_BYTE,
                   plain.data());
  }
  static void referenceStrip(const irisgl::detail::GlApi& g, bool normals) {
    g.glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= kColumns; ++i)
      for (int edge = 0; edge < 2; ++edge) {
        float v[3], st[2], n[3];
        stripVertex(i, edge, v, st);
        stripNormal(i, edge, n);
        // The packed colour has red in its low byte: column 1 gives 0xffefdfcf, sent as red 207,
        // green 223, blue 239, alpha 255. Colour, normal and coordinates must precede glVertex3f,
        // which takes the current values.
        uint32_t c = vertexColour(i);
        g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
        if (normals) g.glNormal3f(n[0], n[1], n[2]);
        g.glTexCoord2f(st[0], st[1]);
        g.glVertex3f(v[0], v[1], v[2]);
      }
    g.glEnd();
  }
  static std::vector<uint32_t> front() {
    std::vector<uint32_t> px(size_t(W) * H);
    irisgl::detail::readPacked(irisgl::detail::Plane::Front, 0, 0, W, H, px.data());
    return px;
  }
};

TEST_F(Textures, ScenesEqualPlainOpenGl) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    drawCase(c);
    std::vector<uint32_t> drawn = front();
    // Taken while the matrices drawCase set are still in place. The texture matrix case has no
    // branch of its own below, so its transform reaches the reference only through these.
    LayerMatrices m = layerMatrices();
    ReferencePicture ref = drawReference(W, H, [&](const irisgl::detail::GlApi& g) {
      GLuint name = 0;
      g.glGenTextures(1, &name);
      g.glBindTexture(GL_TEXTURE_2D, name);
      auto filter = [](int32_t f) {
        // Whatever is neither point nor bilinear becomes the mip-mapped filter. That is valid only
        // for minification, so a case's magFilter must be one of the first two.
        return f == TX_POINT ? GL_NEAREST : f == TX_BILINEAR ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
      };
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(c.minFilter));
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(c.magFilter));
      GLint wrap = c.wrap == TX_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      referenceTexture(g, c.components);
      // The smaller levels are computed from level 0, so this has to follow the upload in
      // referenceTexture.
      if (c.minFilter == TX_MIPMAP_BILINEAR) g.glGenerateMipmap(GL_TEXTURE_2D);
      g.glEnable(GL_TEXTURE_2D);
      g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      loadLayerMatrices(g, m);
      if (c.extra == Linear || c.extra == Sphere) {
        for (GLenum coord : {GLenum(GL_S), GLenum(GL_T)}) {
          g.glTexGeni(coord, GL_TEXTURE_GEN_MODE, c.extra == Linear ? GL_OBJECT_LINEAR : GL_SPHERE_MAP);
          // Object planes apply to untransformed vertices and replace the strip's own coordinates.
          // The first vertex (-1.6, -1.2, 0) gets s = -0.64 - 0.12 + 0.5 = -0.26.
          if (c.extra == Linear) g.glTexGenfv(coord, GL_OBJECT_PLANE, coord == GL_S ? planeS : planeT);
        }
        g.glEnable(GL_TEXTURE_GEN_S);
        g.glEnable(GL_TEXTURE_GEN_T);
      }
      referenceStrip(g, c.extra == Sphere);
    });
    PictureDifference d = compareColour(drawn, ref.colour);
    EXPECT_EQ(d.most, 0) << "at " << d.at % W << "," << d.at / W << ": "
                         << std::hex << drawn[d.at] << " for " << ref.colour[d.at];
    // Two black pictures would also be equal, so more than a quarter of the pixels must differ
    // from the cleared 0.
    size_t textured = 0;
    for (uint32_t v : drawn) textured += v != 0;
    EXPECT_GT(textured, size_t(W * H / 4)) << "the strip covers the window";
    // Generation stays on until switched off and would override the next case's coordinates.
    texgen(TX_S, TG_OFF, nullptr);
    texgen(TX_T, TG_OFF, nullptr);
    texbind(TX_TEXTURE_IDLE, 1);
  }
}

}  // namespace

namespace {

TEST_F(Textures, TextureMatrixIsAMatrixOfItsOwn) {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  mmode(MVIEWING);
  loadmatrix(identity);
  translate(3, 4, 5);
  Matrix view, tex, viewAfter;
  getmatrix(view);
  mmode(MTEXTURE);
  loadmatrix(identity);
  pushmatrix();
  // The later scale applies to a coordinate first, so the translation is not doubled: s = 1
  // becomes 2 * 1 + 0.5 = 2.5, and the last row keeps 0.5 and 0.25.
  translate(0.5f, 0.25f, 0);
  scale(2, 2, 1);
  getmatrix(tex);
  EXPECT_EQ(getmmode(), MTEXTURE);
  mmode(MVIEWING);
  getmatrix(viewAfter);
  EXPECT_EQ(std::memcmp(view, viewAfter, sizeof view), 0) << "the viewing matrix is kept";
  // The only push was made in texture mode. A stack shared between the modes would pop here and
  // lose the translation by 3.
  popmatrix();  // the viewing stack is empty: nothing changes
  getmatrix(viewAfter);
  EXPECT_EQ(viewAfter[3][0], 3);
  const float wantTex[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.25f, 0, 1}};
  EXPECT_EQ(std::memcmp(tex, wantTex, sizeof tex), 0);
  mmode(MTEXTURE);
  popmatrix();
  getmatrix(tex);
  EXPECT_EQ(std::memcmp(tex, identity, sizeof tex), 0) << "the texture stack's own push";
  mmode(MVIEWING);
}

// Three-component texels of rows of every length (shorter than, equal to and past a run of
// eight, with rows padded to four bytes) draw as given with alpha 255, texel for pixel under
// point sampling.
TEST_F(Textures, ThreeComponentRowsOfEveryLengthDrawAsGiven) {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float props[] = {TX_MINFILTER, TX_POINT, TX_MAGFILTER, TX_POINT, TX_WRAP, TX_CLAMP, TX_NULL};
  constexpr int Rows = 5;
  uint32_t seed = 7;
  for (int width : {1, 2, 7, 8, 10, 11, 12, 13, 16, 19, 24, 37, 63, 64}) {
    SCOPED_TRACE(width);
    // Rounds the row up to four bytes: width 7 takes 21 bytes padded to 24, width 8 exactly 24,
    // width 10 takes 30 padded to 32.
    const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint32_t> words((row * Rows + 3) / 4);
    auto* bytes = reinterpret_cast<uint8_t*>(words.data());
    // The fixed seed makes runs repeatable. Padding bytes are filled too, so texels read with a
    // wrong row length would not match.
    for (size_t i = 0; i < row * Rows; ++i) bytes[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    texdef2d(1, 3, width, Rows, words.data(), 0, props);
    cpack(0);
    clear();
    mmode(MTEXTURE);
    loadmatrix(identity);
    mmode(MVIEWING);
    bindModulate();
    texbind(TX_TEXTURE_0, 1);
    // White leaves the texel unchanged under modulate.
    cpack(0xffffffffu);
    // The half-pixel shift puts pixel centres on texel centres: at width 8, pixel 3 samples 3.5 /
    // 8 = 0.4375, the middle of texel 3.
    const float corners[4][2] = {{-0.5f, -0.5f}, {width - 0.5f, -0.5f}, {width - 0.5f, Rows - 0.5f}, {-0.5f, Rows - 0.5f}};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bgnpolygon();
    for (int k = 0; k < 4; ++k) t2f(st[k]), v2f(corners[k]);
    endpolygon();
    texbind(TX_TEXTURE_0, 0);
    std::vector<uint32_t> drawn = front();
    for (int y = 0; y < Rows; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* t = bytes + size_t(y) * row + 3 * size_t(x);
        // Texels lie in memory as blue, green, red, and the pixel has red lowest: bytes 0x10,
        // 0x20, 0x30 become 0xff102030.
        const uint32_t want = 0xff000000u | uint32_t(t[0]) << 16 | uint32_t(t[1]) << 8 | t[2];
        ASSERT_EQ(drawn[size_t(y) * W + size_t(x)], want) << x << "," << y;
      }
    EXPECT_EQ(drawn[size_t(Rows) * W], 0u) << "nothing drawn above the texture";
  }
  texbind(TX_TEXTURE_IDLE, 1);
}

// A texture drawn by the image layer and loaded from it by fbsubtexload draws as the same
// picture given to texdef2d; ilbuffer and getgdesc answer what the layer was given.
TEST_F(Textures, LoadFromTheImageLayer) {
  EXPECT_EQ(ilbuffer(1), 1);
  EXPECT_EQ(getgdesc(GD_TEXTURE_MAX), 16777216);
  irisgl::setImageLayers(0);
  irisgl::setTextureMemory(4194304);
  EXPECT_EQ(ilbuffer(1), 0);
  EXPECT_EQ(getgdesc(GD_TEXTURE_MAX), 4194304);
  // The rest of the test draws in image layer 1, so the layer must be back before going on.
  irisgl::setImageLayers(1);
  irisgl::setTextureMemory(16777216);

  bindModulate();
  std::vector<uint32_t> texels = frameTexels(4);
  auto drawWith = [](int32_t id) {
    drawStripWith(id);
    return front();
  };
  defineImageLayerTexture(1, texels.data());
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 1), 1);
  std::vector<uint32_t> direct = drawWith(1);

  defineImageLayerTexture(2, nullptr);  // storage only
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 2), 1);
  // A colour other than black, because drawInImageLayer clears to 0 and a clear that reached the
  // screen would otherwise go unnoticed.
  cpack(0xff123456);
  clear();
  std::vector<uint32_t> shown = front();
  drawInImageLayer(texels);
  std::vector<uint32_t> back(size_t(TW) * TH);
  // Must come before loadFromImageLayer, which sets the read source back to SRC_AUTO. Corners are
  // inclusive: x 5 to 14 and y 7 to 12 give the 10 by 6 texels.
  lrectread(5, 7, 5 + TW - 1, 7 + TH - 1, back.data());
  EXPECT_EQ(back, texels) << "the image layer reads back what was drawn there";
  EXPECT_EQ(front(), shown) << "drawing in the image layer leaves the screen alone";
  loadFromImageLayer(2);
  EXPECT_EQ(drawWith(2), direct);
  texbind(TX_TEXTURE_IDLE, 1);
  texbind(TX_TEXTURE_IDLE, 2);
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 1), 0);
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 2), 0);
}

}  // namespace
