// Texture and texture-environment bindings: kept per window, id 0 unbinds, other targets and
// negative ids change nothing, and display objects bind when they are drawn.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "tests/platform/irisgl/reference_gl.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

class Bindings : public ScreenTest {
 protected:
  static std::pair<int32_t, int32_t> bound() {
    const irisgl::detail::Window* w = irisgl::detail::current();
    return {w->ds.texture, w->ds.texEnv};
  }
};

TEST_F(Bindings, BindUnbindAndIgnore) {
  EXPECT_EQ(bound(), std::make_pair(0, 0)) << "a new window binds nothing";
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

  winset(other);
  EXPECT_EQ(bound(), std::make_pair(0, 5));
  winclose(other);
  winset(gid_);
}

}  // namespace

namespace {

// Textured scenes against the same scene drawn with plain OpenGL: a quad strip in
// perspective, tilted away so that its far end is minified, with coordinates beyond 0..1
// (wrap) and a colour per vertex (modulate).
class Textures : public ScreenTest {
 protected:
  static constexpr int TW = 10, TH = 6;  // three-component rows are padded from 30 to 32 bytes
  struct Texel {
    uint8_t r, g, b, a;
  };
  static Texel texel(int x, int y) {
    return {uint8_t(x * 25 + y * 7), uint8_t(255 - y * 40), uint8_t((x * y * 13) & 0xff),
            uint8_t(120 + x * 13)};
  }
  // The texels in frame-memory layout for texdef2d.
  static std::vector<uint32_t> frameTexels(int components) {
    size_t row = (size_t(TW) * size_t(components) + 3) & ~size_t(3);
    std::vector<uint8_t> bytes(row * TH, 0xee);
    for (int y = 0; y < TH; ++y)
      for (int x = 0; x < TW; ++x) {
        Texel t = texel(x, y);
        uint8_t* p = bytes.data() + size_t(y) * row + size_t(x) * size_t(components);
        if (components == 4) { p[0] = t.a; p[1] = t.b; p[2] = t.g; p[3] = t.r; }
        if (components == 3) { p[0] = t.b; p[1] = t.g; p[2] = t.r; }
        if (components == 2) { p[0] = t.a; p[1] = t.r; }  // alpha x 256 + intensity
      }
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
  }
  // The same texels as OpenGL takes them plainly (no row padding).
  static void referenceTexture(const irisgl::detail::GlApi& g, int components) {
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
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), TW, TH, 0, format, GL_UNSIGNED_BYTE,
                   plain.data());
  }
  static void tiltedView() {
    static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    mmode(MTEXTURE);
    loadmatrix(identity);
    mmode(MVIEWING);
    perspective(500, float(W) / float(H), 1, 10);
    loadmatrix(identity);
    translate(0, 0, -3);
    rot(-55, 'x');
  }
  static constexpr int kColumns = 8;
  static uint32_t vertexColour(int i) { return 0xff000000u | uint32_t(0xffffff - i * 0x102030); }
  // The strip's vertices: texture coordinates -0.3..1.6 across, -0.2..1.4 up.
  static void stripVertex(int i, int edge, float v[3], float st[2]) {
    v[0] = -1.6f + 3.2f * float(i) / kColumns;
    v[1] = edge ? 1.8f : -1.2f;
    v[2] = 0.1f * float(i % 3);
    st[0] = -0.3f + 1.9f * float(i) / kColumns;
    st[1] = edge ? 1.4f : -0.2f;
  }
  static void layerStrip(bool normals) {
    bgnqstrip();
    for (int i = 0; i <= kColumns; ++i)
      for (int edge = 0; edge < 2; ++edge) {
        float v[3], st[2];
        stripVertex(i, edge, v, st);
        cpack(vertexColour(i));
        const float n[3] = {0.2f * float(i - 4), 0.3f * float(edge), 1};
        if (normals) n3f(n);
        t2f(st);
        v3f(v);
      }
    endqstrip();
  }
  static void referenceStrip(const irisgl::detail::GlApi& g, bool normals) {
    g.glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= kColumns; ++i)
      for (int edge = 0; edge < 2; ++edge) {
        float v[3], st[2];
        stripVertex(i, edge, v, st);
        uint32_t c = vertexColour(i);
        g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
        if (normals) g.glNormal3f(0.2f * float(i - 4), 0.3f * float(edge), 1);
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
  enum Extra { None, TextureMatrix, Linear, Sphere };
  struct Case {
    const char* name;
    int components;
    int32_t minFilter, magFilter, wrap;
    Extra extra;
    bool boardTokens;
  } cases[] = {
      {"4, point, repeat", 4, TX_POINT, TX_POINT, TX_REPEAT, None, false},
      {"4, bilinear, clamp", 4, TX_BILINEAR, TX_BILINEAR, TX_CLAMP, None, false},
      {"3, bilinear, repeat", 3, TX_BILINEAR, TX_BILINEAR, TX_REPEAT, None, false},
      {"3, mip-mapped, clamp", 3, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_CLAMP, None, false},
      {"2, point, clamp", 2, TX_POINT, TX_POINT, TX_CLAMP, None, false},
      {"2, mip-mapped, repeat", 2, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_REPEAT, None, false},
      {"board tokens", 3, TX_BILINEAR, TX_BILINEAR, TX_CLAMP, None, true},
      {"texture matrix", 4, TX_BILINEAR, TX_POINT, TX_REPEAT, TextureMatrix, false},
      {"linear generation", 3, TX_BILINEAR, TX_BILINEAR, TX_REPEAT, Linear, false},
      {"sphere map", 4, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_REPEAT, Sphere, false},
  };
  const float planeS[4] = {0.4f, 0.1f, 0.2f, 0.5f}, planeT[4] = {-0.1f, 0.35f, 0, 0.3f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cpack(0);
    clear();
    tiltedView();
    std::vector<float> props;
    if (c.boardTokens) props.push_back(0xF00);
    props.insert(props.end(), {TX_MINFILTER, float(c.minFilter), TX_MAGFILTER, float(c.magFilter),
                               TX_WRAP, float(c.wrap)});
    if (c.boardTokens) props.insert(props.end(), {0x600, 0x660, 0x700, 0x710});
    props.push_back(TX_NULL);
    std::vector<uint32_t> texels = frameTexels(c.components);
    texdef2d(1, c.components, TW, TH, texels.data(), 0, props.data());
    const float env[] = {TV_MODULATE, TV_NULL};
    tevdef(1, 0, env);
    texbind(TX_TEXTURE_0, 1);
    tevbind(TV_ENV0, 1);
    if (c.extra == TextureMatrix) {
      mmode(MTEXTURE);
      translate(0.25f, -0.1f, 0);
      rot(30, 'z');
      scale(1.5f, 0.8f, 1);
      mmode(MVIEWING);
    }
    if (c.extra == Linear) {
      texgen(TX_S, TG_LINEAR, planeS);
      texgen(TX_T, TG_LINEAR, planeT);
    }
    if (c.extra == Sphere) {
      texgen(TX_S, TG_SPHEREMAP, nullptr);
      texgen(TX_T, TG_SPHEREMAP, nullptr);
    }
    if (c.extra == Linear || c.extra == Sphere) {
      texgen(TX_S, TG_ON, nullptr);
      texgen(TX_T, TG_ON, nullptr);
    }
    layerStrip(c.extra == Sphere);
    std::vector<uint32_t> drawn = front();
    LayerMatrices m = layerMatrices();
    ReferencePicture ref = drawReference(W, H, [&](const irisgl::detail::GlApi& g) {
      GLuint name = 0;
      g.glGenTextures(1, &name);
      g.glBindTexture(GL_TEXTURE_2D, name);
      auto filter = [](int32_t f) {
        return f == TX_POINT ? GL_NEAREST : f == TX_BILINEAR ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
      };
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(c.minFilter));
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(c.magFilter));
      GLint wrap = c.wrap == TX_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      referenceTexture(g, c.components);
      if (c.minFilter == TX_MIPMAP_BILINEAR) g.glGenerateMipmap(GL_TEXTURE_2D);
      g.glEnable(GL_TEXTURE_2D);
      g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      loadLayerMatrices(g, m);
      if (c.extra == Linear || c.extra == Sphere) {
        for (GLenum coord : {GLenum(GL_S), GLenum(GL_T)}) {
          g.glTexGeni(coord, GL_TEXTURE_GEN_MODE, c.extra == Linear ? GL_OBJECT_LINEAR : GL_SPHERE_MAP);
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
    size_t textured = 0;
    for (uint32_t v : drawn) textured += v != 0;
    EXPECT_GT(textured, size_t(W * H / 4)) << "the strip covers the window";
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
  translate(0.5f, 0.25f, 0);
  scale(2, 2, 1);
  getmatrix(tex);
  EXPECT_EQ(getmmode(), MTEXTURE);
  mmode(MVIEWING);
  getmatrix(viewAfter);
  EXPECT_EQ(std::memcmp(view, viewAfter, sizeof view), 0) << "the viewing matrix is kept";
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

// A texture drawn by the image layer and loaded from it by fbsubtexload draws as the same
// picture given to texdef2d; ilbuffer and getgdesc answer what the layer was given.
TEST_F(Textures, LoadFromTheImageLayer) {
  EXPECT_EQ(ilbuffer(1), 1);
  EXPECT_EQ(getgdesc(GD_TEXTURE_MAX), 16777216);
  irisgl::setImageLayers(0);
  irisgl::setTextureMemory(4194304);
  EXPECT_EQ(ilbuffer(1), 0);
  EXPECT_EQ(getgdesc(GD_TEXTURE_MAX), 4194304);
  irisgl::setImageLayers(1);
  irisgl::setTextureMemory(16777216);

  const float props[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP, TX_CLAMP, TX_NULL};
  const float env[] = {TV_MODULATE, TV_NULL};
  tevdef(1, 0, env);
  tevbind(TV_ENV0, 1);
  std::vector<uint32_t> texels = frameTexels(4);
  auto drawWith = [&](int32_t id) {
    cpack(0);
    clear();
    tiltedView();
    texbind(TX_TEXTURE_0, id);
    layerStrip(false);
    texbind(TX_TEXTURE_0, 0);
    return front();
  };
  texdef2d(1, 4, TW, TH, texels.data(), 0, props);
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 1), 1);
  std::vector<uint32_t> direct = drawWith(1);

  texdef2d(2, 4, TW, TH, nullptr, 0, props);  // storage only
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 2), 1);
  cpack(0xff123456);
  clear();
  std::vector<uint32_t> shown = front();
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  cpack(0);
  clear();
  lrectwrite(5, 7, 5 + TW - 1, 7 + TH - 1, texels.data());
  std::vector<uint32_t> back(size_t(TW) * TH);
  lrectread(5, 7, 5 + TW - 1, 7 + TH - 1, back.data());
  EXPECT_EQ(back, texels) << "the image layer reads back what was drawn there";
  EXPECT_EQ(front(), shown) << "drawing in the image layer leaves the screen alone";
  texbind(TX_TEXTURE_0, 2);
  fbsubtexload(5, 7, TX_TEXTURE_0, 2, 0, 1, 0, 1, TX_BOUND_TEXTURE);
  texbind(TX_TEXTURE_0, 0);
  ildraw(0);
  readsource(SRC_AUTO);
  EXPECT_EQ(drawWith(2), direct);
  texbind(TX_TEXTURE_IDLE, 1);
  texbind(TX_TEXTURE_IDLE, 2);
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 1), 0);
  EXPECT_EQ(istexloaded(TX_TEXTURE_0, 2), 0);
}

}  // namespace
