// Runs of filled primitives (polygons, quad strips, triangle meshes) are drawn together while
// their state stays the same. What lies between two of them (a state change, a read-back, a
// redefinition) must still take effect exactly between them, and primitives of one run must
// stay separate primitives (overlaps drawn twice).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/irisgl/screen_fixture.h"

namespace {

void box(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  bgnpolygon();
  for (const auto& p : v) v2f(p);
  endpolygon();
}

void strip(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
  bgnqstrip();
  for (const auto& p : v) v2f(p);
  endqstrip();
}

void triangles(float x0, float y0, float x1, float y1) {
  const float v[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  bgntmesh();
  for (const auto& p : v) v2f(p);
  endtmesh();
}

using Shape = void (*)(float, float, float, float);

struct Probe {
  int x, y;
  uint32_t colour;
};

struct Case {
  const char* name;
  std::function<void(Shape)> draw;
  std::vector<Probe> probes;
};

constexpr uint32_t kRed = 0xff0000ff, kGreen = 0xff00ff00, kBlue = 0xffff0000;

class DrawRuns : public ScreenTest {};

TEST_F(DrawRuns, WhatComesBetweenPrimitivesTakesEffectBetweenThem) {
  static const unsigned short stripes[16] = {0xffff, 0, 0xffff, 0, 0xffff, 0, 0xffff, 0,
                                             0xffff, 0, 0xffff, 0, 0xffff, 0, 0xffff, 0};
  static const unsigned short solid[16] = {0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff,
                                           0xffff, 0xffff, 0xffff, 0xffff};
  const Case cases[] = {
      {"each keeps the colour it was given",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         cpack(kGreen);
         s(12, 2, 20, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}, {11, 5, 0xff000000}}},
      {"overlaps under XOR are drawn twice",
       [](Shape s) {
         logicop(LO_XOR);
         cpack(kRed);
         s(2, 2, 20, 20);
         s(10, 10, 30, 30);
         logicop(LO_SRC);
       },
       {{5, 5, kRed}, {15, 15, 0}, {25, 25, kRed}}},
      {"a blend set between two applies to the second only",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         blendfunction(BF_SA, BF_MSA);
         cpack(0x8000ff00);
         s(10, 10, 30, 30);
         blendfunction(BF_ONE, BF_ZERO);
       },
       {{5, 5, kRed}, {25, 25, 0xff008000}, {15, 15, 0xff00807f}}},
      {"a matrix change between two moves the second only",
       [](Shape s) {
         cpack(kBlue);
         pushmatrix();
         s(2, 2, 6, 6);
         translate(30, 0, 0);
         s(2, 2, 6, 6);
         popmatrix();
       },
       {{4, 4, kBlue}, {34, 4, kBlue}, {18, 4, 0xff000000}}},
      {"a pattern redefined between two draws the second through the new one",
       [](Shape s) {
         defpattern(7, 16, solid);
         setpattern(7);
         cpack(kGreen);
         s(0, 0, 40, 20);
         defpattern(7, 16, stripes);
         cpack(kRed);
         s(0, 0, 40, 20);
         setpattern(0);
       },
       {{5, 0, kRed}, {5, 1, kGreen}, {5, 2, kRed}, {5, 3, kGreen}}},
      {"a read-back between two sees the first and not the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         uint32_t seen[2] = {};
         lrectread(5, 5, 6, 5, seen);
         cpack(seen[0] == kRed ? kGreen : kBlue);
         s(12, 2, 20, 10);
         lrectread(5, 5, 6, 5, seen);
         cpack(seen[0] == kRed ? kGreen : kBlue);
         s(22, 2, 30, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}, {25, 5, kGreen}}},
      {"a read-back between two keeps the logic operation for the second",
       [](Shape s) {
         logicop(LO_XOR);
         cpack(kRed);
         s(2, 2, 20, 20);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         s(10, 10, 30, 30);
         logicop(LO_SRC);
       },
       {{5, 5, kRed}, {15, 15, 0}, {25, 25, kRed}}},
      {"a read-back between two blended ones keeps the blend for the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         blendfunction(BF_SA, BF_MSA);
         cpack(0x8000ff00);
         s(10, 10, 30, 30);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         s(22, 2, 30, 8);
         blendfunction(BF_ONE, BF_ZERO);
       },
       {{15, 15, 0xff00807f}, {25, 25, 0xff008000}, {26, 5, 0xff008000}}},
      {"a read-back between two keeps the write and screen masks for the second",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 20, 20);
         wmpack(0x0000ff00);
         scrmask(0, 24, 0, 47);
         uint32_t seen = 0;
         lrectread(5, 5, 5, 5, &seen);
         cpack(kGreen | kBlue);
         s(10, 10, 30, 30);
         scrmask(0, W - 1, 0, 47);
         wmpack(0xffffffff);
       },
       {{5, 5, kRed}, {15, 15, 0xff00ffff}, {22, 22, 0xff00ff00}, {27, 27, 0xff000000}}},
      {"text drawn between two leaves the second drawn",
       [](Shape s) {
         cpack(kRed);
         s(2, 2, 10, 10);
         cmov2i(30, 30);
         charstr("W");
         cpack(kGreen);
         s(12, 2, 20, 10);
       },
       {{5, 5, kRed}, {15, 5, kGreen}}},
  };
  const std::pair<const char*, Shape> shapes[] = {
      {"polygon", box}, {"quad strip", strip}, {"triangle mesh", triangles}};
  for (const Case& c : cases)
    for (const auto& [shapeName, shape] : shapes) {
      SCOPED_TRACE(std::string(c.name) + ", " + shapeName);
      cpack(0);
      clear();
      c.draw(shape);
      for (const Probe& p : c.probes)
        EXPECT_EQ(at(p.x, p.y) & 0xffffff, p.colour & 0xffffff) << "at " << p.x << ", " << p.y;
    }
}

// Long runs of each kind (the triangles more vertices than one draw takes) give the pixels of the same primitives
// drawn one by one with a read-back after each.
TEST_F(DrawRuns, ALongRunMatchesPrimitivesDrawnOneByOne) {
  auto scene = [](bool readEach) {
    cpack(0);
    clear();
    logicop(LO_XOR);
    uint32_t sink = 0;
    for (int i = 0; i < 9000; ++i) {
      const float x = float(i % 61), y = float((i / 61) % 45);
      cpack(0xff000000u | uint32_t(i * 2654435761u) >> 8);
      const Shape shape = i < 3000 ? box : i < 6000 ? strip : triangles;
      shape(x, y, x + 3.5f, y + 2.5f);
      if (readEach) lrectread(0, 0, 0, 0, &sink);
    }
    logicop(LO_SRC);
    std::vector<uint32_t> pixels(size_t(W) * H);
    lrectread(0, 0, W - 1, H - 1, pixels.data());
    return pixels;
  };
  const std::vector<uint32_t> together = scene(false), apart = scene(true);
  EXPECT_EQ(together, apart);
  EXPECT_NE(std::count(together.begin(), together.end(), 0u), W * H);
}

}  // namespace
