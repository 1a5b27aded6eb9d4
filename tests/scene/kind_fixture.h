// Helpers for the tests of the axis and light kinds: the drawing fixture's window, database
// and call log, a node's channel tree as text, row-vector reference matrices and a node's
// Specifics block written to text and read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "channels/channel.h"
#include "channels/math.h"
#include "scene/coNode.h"
#include "tests/scene/draw_fixture.h"

namespace kindfix {

// Every channel below the group as "full/name", leaves only, in tree order.
inline std::string LeafNames(ChannelStruct* group) {
  std::string out;
  int32_t depth = 0;
  for (ChannelStruct* c = ChGetNext(group, group, &depth); c; c = ChGetNext(group, c, &depth)) {
    if (ChIsGroup(c)) continue;
    char name[ChFullNameSize];
    ChGetFullName(c, group, name);
    out += out.empty() ? name : std::string(" ") + name;
  }
  return out;
}

// The names of the collapsed channels at and below the group.
inline std::string CollapsedNames(ChannelStruct* group) {
  std::string out;
  int32_t depth = 0;
  for (ChannelStruct* c = group; c; c = ChGetNext(group, c, &depth)) {
    if (!ChGetCollapsed(c)) continue;
    out += out.empty() ? ChGetName(c) : std::string(" ") + ChGetName(c);
  }
  return out;
}

// Row-vector elementary matrices in double precision, composed as a point meets them.
struct M4 {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  M4 operator*(const M4& b) const {
    M4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
        r.m[i][j] = s;
      }
    return r;
  }
};
inline M4 Translate(double x, double y, double z) {
  M4 r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}
inline M4 Scale(double x, double y, double z) {
  M4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}
// A point p becomes p R, turned the right-handed way: about X y goes towards z, about Y z
// towards x, about Z x towards y.
inline M4 Rotate(double degrees, char axis) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  M4 r;
  const int i = axis == 'x' ? 1 : axis == 'y' ? 2 : 0;
  const int j = axis == 'x' ? 2 : axis == 'y' ? 0 : 1;
  r.m[i][i] = c;
  r.m[i][j] = s;
  r.m[j][i] = -s;
  r.m[j][j] = c;
  return r;
}

inline void ExpectMatrixNear(const MathMatrix got, const M4& want, double tolerance,
                             const std::string& what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(got[i][j], want.m[i][j], tolerance) << what << " at row " << i << " column " << j;
}

// The node's Specifics block as written by its hook.
inline std::string WriteSpecifics(CoNode* node, int32_t* result = nullptr) {
  FILE* f = std::tmpfile();
  const int32_t r = CoNodeWrite(node, f);
  if (result) *result = r;
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  std::fclose(f);
  return text;
}

// Reads the text into the node through its hook.
inline int32_t ReadSpecifics(CoNode* node, const std::string& text) {
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  const int32_t r = CoNodeRead(node, f);
  std::fclose(f);
  return r;
}

// Puts the pointer on a pixel of the fixture's 100 x 100 window, where the camera shows
// world x, y from -50 to 50.
inline void PointAt(float worldX, float worldY) {
  setvaluator(MOUSEX, short(std::lround(worldX + 50)), 0, 99);
  setvaluator(MOUSEY, short(std::lround(worldY + 50)), 0, 99);
}

}  // namespace kindfix
