// The graphics calls a mesh drawing makes, as the layer's call log records them, read back as
// the primitives drawn under each pick name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/irisgl/calllog.h"

namespace meshfix {

// Records the graphics calls made while it lives.
struct MeshCalls {
  std::vector<irisgl::GLCall> calls;
  MeshCalls() { irisgl::setCallLog(&calls); }
  ~MeshCalls() { irisgl::setCallLog(nullptr); }
  MeshCalls(const MeshCalls&) = delete;
  MeshCalls& operator=(const MeshCalls&) = delete;
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
};

// One primitive (a bgn/end pair, or a rectangle call) with the pick name and colour in force
// and the vertex calls inside it.
struct Primitive {
  std::string kind;  // "line", "qstrip", "tmesh", "rect", "rectf"
  int32_t name = -1;
  uint32_t colour = 0;
  std::vector<irisgl::GLCall> vertices;  // v2f, v3f, t2f, cpack and swaptmesh inside
};

inline std::vector<Primitive> Primitives(const std::vector<irisgl::GLCall>& calls) {
  std::vector<Primitive> out;
  int32_t name = -1;
  uint32_t colour = 0;
  bool open = false;
  for (const auto& c : calls) {
    if (c.name == "loadname") {
      name = int32_t(c.args.at(0));
    } else if (c.name == "cpack" && !open) {
      colour = uint32_t(c.args.at(0));
    } else if (c.name == "rect" || c.name == "rectf") {
      out.push_back({c.name, name, colour, {c}});
    } else if (c.name.rfind("bgn", 0) == 0) {
      out.push_back({c.name.substr(3), name, colour, {}});
      open = true;
    } else if (c.name.rfind("end", 0) == 0) {
      open = false;
    } else if (open) {
      out.back().vertices.push_back(c);
    }
  }
  return out;
}

// The vertex calls of a primitive that are `call`.
inline std::vector<std::vector<double>> Args(const Primitive& p, const std::string& call) {
  std::vector<std::vector<double>> out;
  for (const auto& c : p.vertices)
    if (c.name == call) out.push_back(c.args);
  return out;
}

}  // namespace meshfix
