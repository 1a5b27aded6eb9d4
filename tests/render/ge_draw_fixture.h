// What the geometry drawing tests share: an off-screen window whose view maps world x and y
// to screen pixels one to one (the third transformed component 1, so that the adaptive
// drawing's screen lengths are plain world lengths), and the graphics calls read back as
// primitives with their vertices, normals and texture coordinates.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "platform/irisgl/gl.h"
#include "render/geRender.h"
#include "tests/render/draw_fixture.h"
#include "tests/support/offscreen.h"

// One primitive: its begin call's name and, per vertex, the position with the normal and
// texture coordinate last sent before it in the primitive (none: empty).
struct Primitive {
  std::string kind;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::vector<float>> normals;
  std::vector<std::vector<float>> uvs;
  int swaps = 0;
};

inline std::vector<Primitive> primitivesOf(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Primitive> out;
  bool open = false;
  std::vector<float> normal, uv;
  for (const auto& c : calls) {
    if (c.name.rfind("bgn", 0) == 0) {
      out.push_back(Primitive{c.name.substr(3), {}, {}, {}, 0});
      open = true;
      normal.clear(), uv.clear();
    } else if (c.name.rfind("end", 0) == 0) {
      open = false;
    } else if (!open) {
      continue;
    } else if (c.name == "n3f") {
      normal.assign(c.args.begin(), c.args.end());
    } else if (c.name == "t2f") {
      uv.assign(c.args.begin(), c.args.end());
    } else if (c.name == "swaptmesh") {
      ++out.back().swaps;
    } else if (c.name == "v3f") {
      out.back().vertices.push_back({float(c.args[0]), float(c.args[1]), float(c.args[2])});
      out.back().normals.push_back(normal);
      out.back().uvs.push_back(uv);
      normal.clear(), uv.clear();
    }
  }
  return out;
}

// Calls of one name, each as its arguments.
inline std::vector<std::vector<double>> argsOf(const std::vector<irisgl::GLCall>& calls,
                                               const std::string& name) {
  std::vector<std::vector<double>> out;
  for (const auto& c : calls)
    if (c.name == name) out.push_back(c.args);
  return out;
}

struct GeDraw : ::testing::Test {
  static constexpr int Size = 128;
  int32_t gid = 0;
  void SetUp() override {
    gid = OffscreenWindowOpen(Size, Size, "geometry");
    ASSERT_GT(gid, 0);
    viewport(0, Size - 1, 0, Size - 1);
    mmode(MSINGLE);
    // x' = x / 64 and y' = y / 64, scaled back by the viewport halves of 64; z' = 1.
    Matrix m = {{1.0f / 64, 0, 0, 0}, {0, 1.0f / 64, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}};
    loadmatrix(m);
    geRenderSetAccuracy(1);
    geRenderInit();
  }
  void TearDown() override {
    geRenderExit();
    geRenderDepth = {0, 0, 0};
    if (gid > 0) winclose(gid);
  }
};
