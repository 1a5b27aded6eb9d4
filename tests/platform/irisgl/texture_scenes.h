// The textured scenes as the layer draws them: a quad strip in perspective, tilted away so
// that its far end is minified, with coordinates beyond 0..1 (wrap) and a colour per vertex
// (modulate), on the ScreenTest screen. Shared by the textures' comparison with plain OpenGL
// and the GLX back-end's comparison with the off-screen one.
#pragma once

#include <cstring>
#include <vector>

#include "tests/platform/irisgl/screen_fixture.h"

namespace texture_scenes {

constexpr int TW = 10, TH = 6;  // three-component rows are padded from 30 to 32 bytes
struct Texel {
  uint8_t r, g, b, a;
};
inline Texel texel(int x, int y) {
  return {uint8_t(x * 25 + y * 7), uint8_t(255 - y * 40), uint8_t((x * y * 13) & 0xff),
          uint8_t(120 + x * 13)};
}
// The texels in frame-memory layout for texdef2d.
inline std::vector<uint32_t> frameTexels(int components) {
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
inline void tiltedView() {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  mmode(MTEXTURE);
  loadmatrix(identity);
  mmode(MVIEWING);
  perspective(500, float(kScreenW) / float(kScreenH), 1, 10);
  loadmatrix(identity);
  translate(0, 0, -3);
  rot(-55, 'x');
}
constexpr int kColumns = 8;
inline uint32_t vertexColour(int i) { return 0xff000000u | uint32_t(0xffffff - i * 0x102030); }
// The strip's vertices: texture coordinates -0.3..1.6 across, -0.2..1.4 up.
inline void stripVertex(int i, int edge, float v[3], float st[2]) {
  v[0] = -1.6f + 3.2f * float(i) / kColumns;
  v[1] = edge ? 1.8f : -1.2f;
  v[2] = 0.1f * float(i % 3);
  st[0] = -0.3f + 1.9f * float(i) / kColumns;
  st[1] = edge ? 1.4f : -0.2f;
}
inline void stripNormal(int i, int edge, float n[3]) {
  n[0] = 0.2f * float(i - 4);
  n[1] = 0.3f * float(edge);
  n[2] = 1;
}
inline void layerStrip(bool normals) {
  bgnqstrip();
  for (int i = 0; i <= kColumns; ++i)
    for (int edge = 0; edge < 2; ++edge) {
      float v[3], st[2], n[3];
      stripVertex(i, edge, v, st);
      stripNormal(i, edge, n);
      cpack(vertexColour(i));
      if (normals) n3f(n);
      t2f(st);
      v3f(v);
    }
  endqstrip();
}

// The cases: every component count, filter and wrap, the texture matrix and generation.
enum Extra { Plain, TextureMatrix, Linear, Sphere };
struct Case {
  const char* name;
  int components;
  int32_t minFilter, magFilter, wrap;
  Extra extra;
  bool boardTokens;
};
inline const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"4, point, repeat", 4, TX_POINT, TX_POINT, TX_REPEAT, Plain, false},
      {"4, bilinear, clamp", 4, TX_BILINEAR, TX_BILINEAR, TX_CLAMP, Plain, false},
      {"3, bilinear, repeat", 3, TX_BILINEAR, TX_BILINEAR, TX_REPEAT, Plain, false},
      {"3, mip-mapped, clamp", 3, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_CLAMP, Plain, false},
      {"2, point, clamp", 2, TX_POINT, TX_POINT, TX_CLAMP, Plain, false},
      {"2, mip-mapped, repeat", 2, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_REPEAT, Plain, false},
      {"board tokens", 3, TX_BILINEAR, TX_BILINEAR, TX_CLAMP, Plain, true},
      {"texture matrix", 4, TX_BILINEAR, TX_POINT, TX_REPEAT, TextureMatrix, false},
      {"linear generation", 3, TX_BILINEAR, TX_BILINEAR, TX_REPEAT, Linear, false},
      {"sphere map", 4, TX_MIPMAP_BILINEAR, TX_BILINEAR, TX_REPEAT, Sphere, false},
  };
  return all;
}
constexpr float planeS[4] = {0.4f, 0.1f, 0.2f, 0.5f}, planeT[4] = {-0.1f, 0.35f, 0, 0.3f};

// Environment 1, modulate, bound.
inline void bindModulate() {
  const float env[] = {TV_MODULATE, TV_NULL};
  tevdef(1, 0, env);
  tevbind(TV_ENV0, 1);
}

// Draws case `c` with texture 1 and environment 1 bound, on a black screen.
inline void drawCase(const Case& c) {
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
  bindModulate();
  texbind(TX_TEXTURE_0, 1);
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
}

// The image layer's scene: a four-component bilinear, clamped texture `id` (from `texels`,
// or storage only); the texels drawn in the image layer at (5, 7) and loaded from there by
// fbsubtexload into texture `id`; the strip drawn with texture `id` on a black screen.
inline void defineImageLayerTexture(int32_t id, const uint32_t* texels) {
  const float props[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP, TX_CLAMP, TX_NULL};
  texdef2d(id, 4, TW, TH, texels, 0, props);
}
inline void drawInImageLayer(const std::vector<uint32_t>& texels) {
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  cpack(0);
  clear();
  lrectwrite(5, 7, 5 + TW - 1, 7 + TH - 1, texels.data());
}
inline void loadFromImageLayer(int32_t id) {
  texbind(TX_TEXTURE_0, id);
  fbsubtexload(5, 7, TX_TEXTURE_0, id, 0, 1, 0, 1, TX_BOUND_TEXTURE);
  texbind(TX_TEXTURE_0, 0);
  ildraw(0);
  readsource(SRC_AUTO);
}
inline void drawStripWith(int32_t id) {
  cpack(0);
  clear();
  tiltedView();
  texbind(TX_TEXTURE_0, id);
  layerStrip(false);
  texbind(TX_TEXTURE_0, 0);
}

}  // namespace texture_scenes
