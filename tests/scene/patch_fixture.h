// What the surface-patch tests share: control nets, grids sized for an image and step, and
// the graphics calls of a drawing as the layer's call log records them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"
#include "scene/coPatch.h"

namespace patchfix {

// A net from a function of the point's (i, j), i along X, j along Y.
template <class F>
CoPatchControlNet Net(F f) {
  CoPatchControlNet net{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const auto p = f(i, j);
      for (int k = 0; k < 3; ++k) net.points[4 * i + j][k] = p[k];
    }
  return net;
}

// A curved net: a bilinear sheet lifted in the middle, with a twist.
inline CoPatchControlNet CurvedNet() {
  return Net([](int i, int j) {
    const float bump = (i == 1 || i == 2) && (j == 1 || j == 2) ? 40.0f : 0.0f;
    return std::vector<float>{100.0f * float(i) + 7.0f * float(j), 80.0f * float(j) - 5.0f * float(i),
                              bump + 3.0f * float(i * j)};
  });
}

// Vertex and normal arrays of a grid.
struct Grid {
  int32_t columns = 0, rows = 0;
  std::vector<float> vertices, normals;
  Grid(int32_t c, int32_t r, float fill = 0.0f)
      : columns(c), rows(r), vertices(size_t(c) * size_t(r) * 3, fill), normals(vertices.size(), fill) {}
  // The grid of CoPatchComputeSize for an image and step.
  static Grid Quick(int32_t width, int32_t height, int32_t step, float fill = 0.0f) {
    int32_t c = 0, r = 0;
    CoPatchComputeSize(width, height, step, &c, &r);
    return Grid(c, r, fill);
  }
  float (*v())[3] { return reinterpret_cast<float(*)[3]>(vertices.data()); }
  float (*n())[3] { return reinterpret_cast<float(*)[3]>(normals.data()); }
  const float* at(int32_t r, int32_t c) const { return &vertices[(size_t(r) * size_t(columns) + size_t(c)) * 3]; }
  const float* normal(int32_t r, int32_t c) const { return &normals[(size_t(r) * size_t(columns) + size_t(c)) * 3]; }
};

// Records the graphics calls made while it lives.
struct CallLog {
  std::vector<irisgl::GLCall> calls;
  CallLog() { irisgl::setCallLog(&calls); }
  ~CallLog() { irisgl::setCallLog(nullptr); }
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.name);
    return out;
  }
};

// One primitive between a bgn and its end, with every call inside it and the pick name in
// force when it began.
struct Primitive {
  std::string kind;
  int32_t name = -1;
  std::vector<irisgl::GLCall> calls;
  std::vector<irisgl::GLCall> named(const std::string& call) const {
    std::vector<irisgl::GLCall> out;
    for (const auto& c : calls)
      if (c.name == call) out.push_back(c);
    return out;
  }
};

inline std::vector<Primitive> Primitives(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Primitive> out;
  int32_t name = -1;
  bool open = false;
  for (const auto& c : calls) {
    if (c.name == "loadname") {
      name = int32_t(c.args.at(0));
    } else if (c.name.rfind("bgn", 0) == 0) {
      out.push_back({c.name.substr(3), name, {}});
      open = true;
    } else if (c.name.rfind("end", 0) == 0) {
      open = false;
    } else if (c.name == "rectf") {
      out.push_back({"rectf", name, {c}});
    } else if (open) {
      out.back().calls.push_back(c);
    }
  }
  return out;
}

// A vertex of a strip with the colour, normal and texture coordinates in force when it was
// given (from before the strip too).
struct Vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
  float normal[3] = {0, 0, 0};
  float s = 0, t = 0;
};
using Strip = std::vector<Vertex>;

inline std::vector<Strip> Strips(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Strip> out;
  Vertex state;
  bool open = false;
  for (const auto& c : calls) {
    if (c.name == "bgnqstrip" || c.name == "bgnpolygon") {
      out.emplace_back();
      open = true;
    } else if (c.name == "endqstrip" || c.name == "endpolygon") {
      open = false;
    } else if (c.name == "cpack") {
      state.colour = uint32_t(c.args.at(0));
    } else if (c.name == "n3f") {
      for (int k = 0; k < 3; ++k) state.normal[k] = float(c.args.at(size_t(k)));
    } else if (c.name == "t2f") {
      state.s = float(c.args.at(0)), state.t = float(c.args.at(1));
    } else if ((c.name == "v2f" || c.name == "v3f") && open) {
      Vertex v = state;
      v.x = float(c.args.at(0)), v.y = float(c.args.at(1));
      v.z = c.name == "v3f" ? float(c.args.at(2)) : 0.0f;
      out.back().push_back(v);
    }
  }
  return out;
}

}  // namespace patchfix
