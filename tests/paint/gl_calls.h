// The graphics calls a test's drawing makes, from the graphics layer's call log for as long as
// the record lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/irisgl/calllog.h"

namespace paint_test {

struct Calls {
  std::vector<irisgl::GLCall> log;
  Calls() { irisgl::setCallLog(&log); }
  ~Calls() { irisgl::setCallLog(nullptr); }
  Calls(const Calls&) = delete;
  Calls& operator=(const Calls&) = delete;
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& c : log) n += c.name == name;
    return n;
  }
  const irisgl::GLCall* first(const std::string& name) const {
    for (const auto& c : log)
      if (c.name == name) return &c;
    return nullptr;
  }
  std::vector<std::pair<double, double>> vertices() const {
    std::vector<std::pair<double, double>> v;
    for (const auto& c : log)
      if (c.name == "v2f") v.push_back({c.args.at(0), c.args.at(1)});
    return v;
  }
  // The x of the vertices of each quad strip, one strip a line.
  std::vector<std::vector<double>> strips() const {
    std::vector<std::vector<double>> out;
    for (const auto& c : log) {
      if (c.name == "bgnqstrip") out.emplace_back();
      if (c.name == "v2f" && !out.empty()) out.back().push_back(c.args.at(0));
    }
    return out;
  }
  // The vertices of each polygon.
  std::vector<std::vector<std::pair<double, double>>> polygons() const {
    std::vector<std::vector<std::pair<double, double>>> out;
    bool in = false;
    for (const auto& c : log) {
      if (c.name == "bgnpolygon") out.emplace_back(), in = true;
      if (c.name == "endpolygon") in = false;
      if (c.name == "v2f" && in) out.back().push_back({c.args.at(0), c.args.at(1)});
    }
    return out;
  }
};

}  // namespace paint_test
