// The picked parts of the nodes that move along a motion path, for axes and lights alike:
// moving, reading and deleting the icon, a path handle and the spline, and the motion path
// a part reaches.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "channels/chPath.h"
#include "channels/vector.h"
#include "scene/coAxis.h"
#include "scene/coLight.h"
#include "scene/coPathPart.h"
#include "tests/scene/kind_fixture.h"

namespace {

struct Kind {
  const char* name;
  CoNode* (*allocate)(CoDatabase*, const char*);
  ChPathStruct* (*path)(CoNode*);
};
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
const Kind Kinds[] = {
    {"axis", CoAxisAllocate, [](CoNode* n) { return CoAxisGet(n)->path; }},
    {"light", CoLightAllocate, [](CoNode* n) { return CoLightGet(n)->path; }},
};

class PathPartTest : public drawfix::DrawTest, public testing::WithParamInterface<Kind> {
 protected:
  // A node in motion-path mode with path keys at frames 0 and 10.
  CoNode* node() {
    CoNode* n = GetParam().allocate(db_, GetParam().name);
    EXPECT_NE(n, nullptr);
    CoNodeSetMotionPathMode(n, 1);
    CoNodeSetPosition(n, 0, 0, 0, 1, 0);
    CoNodeSetPosition(n, 60, 0, 0, 1, 10);
    EXPECT_EQ(ChPathGetSize(GetParam().path(n)), 2);
    return n;
  }
  static CoPickRecord Part(int32_t part, int32_t handle = -1, int32_t key = -1) {
    return {part, handle, key, {-1, -1}};
  }
};

// Moving a key moves the path, and the node's position follows the path at the frame.
TEST_P(PathPartTest, MovingAPathKeyMovesThePosition) {
  CoNode* n = node();
  ChPathStruct* path = GetParam().path(n);
  const CoPickRecord key1 = Part(CO_PART_PATH_HANDLE, ChPathWhatKey, 1);
  EXPECT_EQ(CoNodeSetPositionPart(n, 60, 30, 0, &key1, 0, 10), 1);
  float x, y, z;
  EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &key1), 1);
  EXPECT_EQ(y, 30);
  float want[3];
  ChPathEvaluate(path, 10, want);
  EXPECT_NEAR(want[1], 30, 1e-3);
  EXPECT_EQ(CoNodeGetPosition(n, &x, &y, &z), 1);
  EXPECT_FLOAT_EQ(x, want[0]);
  EXPECT_FLOAT_EQ(y, want[1]);
  EXPECT_FLOAT_EQ(z, want[2]);
}

TEST_P(PathPartTest, PartsByKind) {
  CoNode* n = node();
  ChPathStruct* path = GetParam().path(n);
  float x = 9, y = 9, z = 9;
  // The icon moves and reads the position itself.
  const CoPickRecord icon = Part(CO_PART_ICON);
  EXPECT_EQ(CoNodeSetPositionPart(n, 1, 2, 3, &icon, 0, 0), 1);
  EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &icon), 1);
  EXPECT_EQ(x + y + z, 6);
  EXPECT_EQ(ChPathGetSize(path), 2);
  // The spline does not move and reads as the origin.
  const CoPickRecord spline = Part(CO_PART_PATH_SPLINE);
  EXPECT_EQ(CoNodeSetPositionPart(n, 50, 50, 50, &spline, 1, 5), 1);
  EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &spline), 1);
  EXPECT_EQ(x + y + z, 0);
  EXPECT_EQ(ChPathGetSize(path), 2);
  // No part, unknown parts and a handle without its key index.
  for (const CoPickRecord& p : {Part(-1), Part(7), Part(CO_PART_PATH_HANDLE, ChPathWhatKey, -1),
                                Part(CO_PART_PATH_HANDLE, -1, 0)}) {
    EXPECT_EQ(CoNodeGetPositionPart(n, &x, &y, &z, &p), 0) << p.part << " " << p.handle;
    EXPECT_EQ(CoNodeDeletePart(n, &p, 0, 0), 0);
  }
  EXPECT_EQ(CoNodeSetPositionPart(n, 0, 0, 0, nullptr, 0, 0), 0);
  const CoPickRecord none = Part(-1), other = Part(7);
  EXPECT_EQ(CoNodeSetPositionPart(n, 0, 0, 0, &none, 0, 0), 0);
  EXPECT_EQ(CoNodeSetPositionPart(n, 0, 0, 0, &other, 0, 0), 0);
}

// Deleting a handle removes its key, whichever of the key's handles was picked.
TEST_P(PathPartTest, DeletingAHandleRemovesItsKey) {
  CoNode* n = node();
  ChPathStruct* path = GetParam().path(n);
  const CoPickRecord tangent = Part(CO_PART_PATH_HANDLE, ChPathWhatRightTangent, 0);
  EXPECT_EQ(CoNodeDeletePart(n, &tangent, 0, 0), 1);
  ASSERT_EQ(ChPathGetSize(path), 1);
  float p[3];
  ChPathKeyGetPosByIndex(path, ChPathWhatKey, 0, p);
  EXPECT_EQ(p[0], 60);
  const CoPickRecord spline = Part(CO_PART_PATH_SPLINE);
  EXPECT_EQ(CoNodeDeletePart(n, &spline, 0, 0), 0);
  const CoPickRecord gone = Part(CO_PART_PATH_HANDLE, ChPathWhatKey, 5);
  EXPECT_EQ(CoNodeDeletePart(n, &gone, 0, 0), 0);
  EXPECT_EQ(ChPathGetSize(path), 1);
}

TEST_P(PathPartTest, MotionPathOnlyInMotionPathMode) {
  CoNode* n = node();
  ChPathStruct* path = GetParam().path(n);
  ChPathStruct* got = nullptr;
  int32_t handle = 0, key = 0;
  const CoPickRecord spline = Part(CO_PART_PATH_SPLINE);
  const CoPickRecord left = Part(CO_PART_PATH_HANDLE, ChPathWhatLeftTangent, 1);
  const CoPickRecord icon = Part(CO_PART_ICON);
  EXPECT_EQ(CoNodeGetMotionPath(n, &spline, &got, &handle, &key), 1);
  EXPECT_EQ(got, path);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(key, -1);
  EXPECT_EQ(CoNodeGetMotionPath(n, &left, &got, &handle, &key), 1);
  EXPECT_EQ(handle, ChPathWhatLeftTangent);
  EXPECT_EQ(key, 1);
  EXPECT_EQ(CoNodeGetMotionPath(n, &icon, &got, &handle, &key), 0);
  // The path keeps its keys, but a node out of motion-path mode has none to offer.
  CoNodeSetMotionPathMode(n, 0);
  got = nullptr;
  EXPECT_EQ(CoNodeGetMotionPath(n, &spline, &got, &handle, &key), 0);
  EXPECT_EQ(CoNodeGetMotionPath(n, &left, &got, &handle, &key), 0);
  EXPECT_EQ(got, nullptr);
}

// In motion-path mode a non-zero pick mode tries the path's handles before the spline and the
// icon; mode 0 only the icon.
TEST_P(PathPartTest, PickTriesHandlesThenSplineThenIcon) {
  CoNode* n = node();
  const float end[3] = {60, 60, 0};
  ChPathMoveByIndex(GetParam().path(n), ChPathWhatKey, 1, end);
  CoNodeSetPosition(n, 0, 0, 0, 0, 0);
  MathMatrix world;
  drawfix::Translation(world, -30, -40, 0);
  struct Case {
    float x, y;
    int32_t mode, hit, part;
  };
  // In the world the path runs from (-30, -40), where the icon is, to (30, 20).
  const Case cases[] = {
      {30, 20, 1, 1, CO_PART_PATH_HANDLE},
      {0, -10, 1, 1, CO_PART_PATH_SPLINE},
      {0, -10, 0, 0, -1},
      {-30, -15, 0, 1, CO_PART_ICON},
      {0, 20, 1, 0, -1},
  };
  MathMatrix caller, after;
  drawfix::Translation(caller, 1, 2, 3);
  for (const Case& c : cases) {
    kindfix::PointAt(c.x, c.y);
    CoPickRecord part = Part(-1);
    loadmatrix(caller);
    EXPECT_EQ(CoNodePick(camera_, n, world, c.mode, &part), c.hit)
        << GetParam().name << " at " << c.x << ", " << c.y << " mode " << c.mode;
    getmatrix(after);
    EXPECT_TRUE(MathMatrixIsEqual(after, caller)) << "the pick left another matrix";
    EXPECT_EQ(part.part, c.part);
    if (c.part == CO_PART_PATH_HANDLE) {
      EXPECT_EQ(part.handle, ChPathWhatKey);
      EXPECT_EQ(part.key, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathPartTest, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
