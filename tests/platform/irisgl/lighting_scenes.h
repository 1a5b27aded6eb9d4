// The lit scenes as the layer draws them: a bumpy surface of quad strips in perspective under
// up to eight lights (spots among them), turned after the lights are bound, on the
// ScreenTest screen. Shared by the lighting's comparison with plain OpenGL and the GLX
// back-end's comparison with the off-screen one.
#pragma once

#include <cmath>
#include <vector>

#include "tests/platform/irisgl/screen_fixture.h"

namespace lighting_scenes {

// Position, normal (times `normalScale`) and colour of grid point (i, j).
constexpr int kCells = 10;
inline void gridPoint(int i, int j, float normalScale, float v[3], float n[3], uint32_t* c) {
  float x = -1.5f + 3.0f * float(i) / kCells, y = -1.2f + 2.4f * float(j) / kCells;
  v[0] = x;
  v[1] = y;
  v[2] = 0.3f * std::sin(2 * x) * std::cos(2 * y);
  n[0] = -0.6f * std::cos(2 * x) * std::cos(2 * y) * normalScale;
  n[1] = 0.6f * std::sin(2 * x) * std::sin(2 * y) * normalScale;
  n[2] = normalScale;
  *c = 0xff000000u | uint32_t(i * 23) | uint32_t(j * 20) << 8 | uint32_t(200 - i * 9) << 16;
}
template <typename Emit>
void grid(float normalScale, Emit emit) {
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i <= kCells; ++i)
      for (int k = 0; k < 2; ++k) {
        float v[3], n[3];
        uint32_t c;
        gridPoint(i, j + k, normalScale, v, n, &c);
        emit(j, i, k, v, n, c);
      }
}
struct Light {
  float colour[3], position[4], direction[3], exponent, spread;
};
inline const Light* lights() {
  static const Light l[8] = {
      {{0.9f, 0.8f, 0.7f}, {0, 0, 1, 0}, {0, 0, -1}, 0, 180},
      {{0.3f, 0.0f, 0.4f}, {1, 1, 1, 0}, {0, 0, -1}, 0, 180},
      {{0.0f, 0.5f, 0.3f}, {-1, 0.5f, 2, 1}, {0, 0, -1}, 0, 180},
      {{0.6f, 0.6f, 0.0f}, {0.5f, -0.5f, 1.5f, 1}, {-0.2f, 0.3f, -1}, 8, 30},
      {{0.1f, 0.2f, 0.3f}, {0, -1, 0.5f, 0}, {0, 0, -1}, 0, 180},
      {{0.2f, 0.1f, 0.0f}, {-2, -2, 1, 1}, {0, 0, -1}, 0, 180},
      {{0.05f, 0.3f, 0.1f}, {2, 0, 0.2f, 1}, {0, 0, -1}, 0, 180},
      {{0.2f, 0.2f, 0.2f}, {0, 2, 3, 1}, {0, -0.5f, -1}, 2, 60},
  };
  return l;
}

// The cases: eight lights, spot, local viewer, two-sided, each lmcolor, both nmodes.
struct Case {
  const char* name;
  int lightCount;
  bool localViewer, twoSide, fromBehind;
  int32_t lmcolorMode;
  int32_t normals;  // nmode
  float normalScale;
};
inline const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"eight lights", 8, false, false, false, LMC_COLOR, NAUTO, 1},
      {"spot and local viewer, diffuse colour", 4, true, false, false, LMC_DIFFUSE, NAUTO, 1},
      {"two-sided from behind, ambient and diffuse colour", 8, false, true, true, LMC_AD, NAUTO, 1},
      {"one-sided from behind", 3, true, false, true, LMC_COLOR, NAUTO, 1},
      {"colour ignored", 8, true, false, false, LMC_NULL, NAUTO, 1},
      {"normals made unit", 8, false, false, false, LMC_COLOR, NNORMALIZE, 2.5f},
      {"normals as given", 2, false, false, false, LMC_AD, NAUTO, 0.6f},
  };
  return all;
}
// The material of every case; its alpha is what the surface is drawn with.
constexpr float kAlpha = 0.6f;
constexpr float kMaterial[] = {AMBIENT, 0.2f, 0.1f, 0.1f, DIFFUSE, 0.7f, 0.6f, 0.5f,
                               SPECULAR, 0.8f, 0.7f, 0.9f, SHININESS, 40, ALPHA, kAlpha, LMNULL};

// A black screen and the view the lights are bound under.
inline void lightingView() {
  static const Matrix identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  cpack(0);
  clear();
  mmode(MVIEWING);
  perspective(450, float(kScreenW) / float(kScreenH), 1, 10);
  loadmatrix(identity);
  translate(0, 0, -4);
}
// Defines and binds the material, lights and model of case `c` under the current view,
// then draws the surface turned (the lights stay where they were bound).
inline void drawLitCase(const Case& c) {
  lmdef(DEFMATERIAL, 1, 0, kMaterial);
  for (int i = 0; i < c.lightCount; ++i) {
    const Light& l = lights()[i];
    const float def[] = {LCOLOR, l.colour[0], l.colour[1], l.colour[2],
                         POSITION, l.position[0], l.position[1], l.position[2], l.position[3],
                         SPOTDIRECTION, l.direction[0], l.direction[1], l.direction[2],
                         SPOTLIGHT, l.exponent, l.spread, LMNULL};
    lmdef(DEFLIGHT, short(i + 1), 0, def);
    lmbind(short(LIGHT0 + i), short(i + 1));
  }
  const float model[] = {AMBIENT, 0.1f, 0.15f, 0.1f, LOCALVIEWER, c.localViewer ? 1.0f : 0.0f,
                         TWOSIDE, c.twoSide ? 1.0f : 0.0f, LMNULL};
  lmdef(DEFLMODEL, 1, 0, model);
  lmbind(LMODEL, 1);
  lmbind(MATERIAL, 1);
  lmcolor(c.lmcolorMode);
  nmode(c.normals);
  rot(c.fromBehind ? 160 : -25, 'y');
  rot(-20, 'x');
  grid(c.normalScale, [](int, int i, int k, const float* v, const float* n, uint32_t colour) {
    if (i == 0 && k == 0) bgnqstrip();
    cpack(colour);
    n3f(n);
    v3f(v);
    if (i == kCells && k == 1) endqstrip();
  });
}

}  // namespace lighting_scenes
