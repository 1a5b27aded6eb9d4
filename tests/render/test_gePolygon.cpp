/*
 * Checks polygons stored as lists of vertex indices: how they are created, copied, measured and
 * cleaned of repeated corners, along with two planar line tests and the debug printing. A negative
 * index separates contours, so nvert counts the whole list while outNvert counts the outline
 * before the first separator and is recomputed after edits by hand. MakePolygon ties normal
 * indices to vertex indices, which lets the cleaning test see whether the parallel arrays moved
 * together. Messages count as results too, so stderr is captured, and DebugLevel keeps changes to
 * the global print level and indent inside one test.
 */
#include "render/gePolygon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/geDebug.h"

namespace {

// A polygon over the given vertex indices, normal indices equal to them plus 100.
gePolygon* MakePolygon(const std::vector<int32_t>& indices) {
  // Needs three or more indices, separators included, since gePolygonCreate returns null below
  // that.
  gePolygon* p = gePolygonCreate(int32_t(indices.size()));
  for (size_t k = 0; k < indices.size(); ++k) {
    p->vertexIdx[k] = indices[k];
    p->normalIdx[k] = indices[k] + 100;
  }
  // A new polygon has outNvert equal to nvert, so it is counted again once the separators are in
  // place: {0, 1, 2, 3, -1, 4, 5, 6} goes from 8 to 4.
  gePolygonSetOutNvert(p);
  return p;
}

std::vector<int32_t> Indices(const gePolygon* p) {
  return std::vector<int32_t>(p->vertexIdx, p->vertexIdx + p->nvert);
}

// Debug level and indent set for one test, restored after it.
struct DebugLevel {
  // Member initialisers run before the constructor body, so these still see the old globals.
  int32_t savedLevel = debug_print_level, savedIndent = debugIndent;
  DebugLevel(int32_t level, int32_t indent) {
    debug_print_level = level;
    debugIndent = indent;
  }
  // Also runs when a failed ASSERT returns early from the test.
  ~DebugLevel() {
    debug_print_level = savedLevel;
    debugIndent = savedIndent;
  }
};

}  // namespace

TEST(GePolygon, CreateStartsZeroedAndRefusesFewerThanThree) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonCreate(2), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "gePolygonCreate: nvert 2 < 3\n");

  gePolygon* p = gePolygonCreate(5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nvert, 5);
  EXPECT_EQ(p->outNvert, 5);
  EXPECT_EQ(p->uvIdx, nullptr);
  EXPECT_EQ(p->material, -1);
  EXPECT_EQ(p->concave, 1);
  EXPECT_EQ(p->degenerateChecked + p->hasVertexNormals + p->normalValid, 0);
  // The bitwise or is 0 only when all three indices are 0.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p->vertexIdx[k] | p->edgeIdx[k] | p->normalIdx[k], 0);
  ASSERT_EQ(gePolygonCreateUvlist(p), 1);
  int32_t* uv = p->uvIdx;
  // Asking again reports success but keeps the existing array, so texture indices already filled
  // in survive.
  EXPECT_EQ(gePolygonCreateUvlist(p), 1);
  EXPECT_EQ(p->uvIdx, uv);
  gePolygonDispose(p);
  gePolygonDispose(nullptr);
}

TEST(GePolygon, CopyKeepsEverythingButTheCleanedFlag) {
  gePolygon* p = MakePolygon({3, 4, 5, -1, 6, 7, 8});
  ASSERT_EQ(gePolygonCreateUvlist(p), 1);
  for (int k = 0; k < p->nvert; ++k) {
    p->uvIdx[k] = 50 + k;
    p->edgeIdx[k] = 70 + k;
  }
  p->normal = {0, 1, 0};
  // These differ from the values of a new polygon (material -1, concave 1, flags 0), so a field
  // left out of the copy would show.
  p->material = 4;
  p->concave = 0;
  p->hasVertexNormals = 1;
  p->normalValid = 1;
  p->degenerateChecked = 1;
  gePolygon* c = gePolygonCopy(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Indices(c), Indices(p));
  EXPECT_EQ(c->outNvert, 3);
  for (int k = 0; k < p->nvert; ++k) {
    EXPECT_EQ(c->normalIdx[k], p->normalIdx[k]);
    EXPECT_EQ(c->uvIdx[k], 50 + k);
    EXPECT_EQ(c->edgeIdx[k], 70 + k);
  }
  // The copy has an array of its own, because each polygon is disposed separately below.
  EXPECT_NE(c->uvIdx, p->uvIdx);
  EXPECT_EQ(c->normal.y, 1);
  EXPECT_EQ(c->material, 4);
  EXPECT_EQ(c->concave, 0);
  EXPECT_EQ(c->hasVertexNormals, 1);
  EXPECT_EQ(c->normalValid, 1);
  EXPECT_EQ(c->degenerateChecked, 0);
  EXPECT_EQ(gePolygonCopy(nullptr), nullptr);
  gePolygonDispose(c);
  gePolygonDispose(p);
}

TEST(GePolygon, OuterContourEndsAtTheFirstSeparator) {
  gePolygon* p = MakePolygon({0, 1, 2, 3, -1, 4, 5, 6});
  EXPECT_EQ(p->outNvert, 4);
  // Overwriting the separator joins both contours into one of 8 entries, but outNvert stays 4
  // until it is counted again.
  p->vertexIdx[4] = 9;
  gePolygonSetOutNvert(p);
  EXPECT_EQ(p->outNvert, 8);
  gePolygonSetOutNvert(nullptr);
  gePolygonDispose(p);
}

TEST(GePolygon, NewellNormalAndConcavity) {
  const MathVector v[] = {
      {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},                  // 0-3 square
      {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0},  // 4-9 L
      {0, 0, 0}, {2, -1, 0}, {4, 0, 0}, {3, 2, 0}, {1, 2, 0},      // 10-14 pentagon
      {0, 0, 0}, {0, 0, 4}, {0, 3, 4}, {0, 3, 0},                  // 15-18 square in x = 0
  };
  // The L is concave at vertex 7: edge (-1, 0) followed by (0, 1) has cross product -1, against
  // its +z normal. The repeated vertex adds an edge of length zero, which must change neither
  // result. The side square gives (0, 0, 4) x (0, 3, 0) = (-12, 0, 0), hence -x.
  struct Case {
    const char* name;
    std::vector<int32_t> indices;
    MathVector normal;
    int32_t concave;
  } cases[] = {
      {"square", {0, 1, 2, 3}, {0, 0, 1}, 0},
      {"square reversed", {3, 2, 1, 0}, {0, 0, -1}, 0},
      {"L hexagon", {4, 5, 6, 7, 8, 9}, {0, 0, 1}, 1},
      {"convex pentagon", {10, 11, 12, 13, 14}, {0, 0, 1}, 0},
      {"repeated vertex", {0, 1, 1, 2, 3}, {0, 0, 1}, 0},
      {"side square", {15, 16, 17, 18}, {-1, 0, 0}, 0},
      {"with a hole", {0, 1, 2, 3, -1, 4, 5, 6}, {0, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    gePolygon* p = MakePolygon(c.indices);
    gePolygonCompNormal(p, v);
    EXPECT_EQ(p->normalValid, 1) << c.name;
    // Exact comparison works because the expected normals lie along an axis; a component of -0
    // also equals 0.
    EXPECT_EQ(p->normal.x, c.normal.x) << c.name;
    EXPECT_EQ(p->normal.y, c.normal.y) << c.name;
    EXPECT_EQ(p->normal.z, c.normal.z) << c.name;
    EXPECT_EQ(gePolygonChkConcave(p, v), c.concave) << c.name;
    gePolygonDispose(p);
  }
  // A contour of nearly no area keeps its short normal.
  const MathVector thin[] = {{0, 0, 0}, {1, 0, 0}, {2, 0.00005f, 0}};
  // Twice the area is 1 * 0.00005 - 0 * 2 = 0.00005, so the expected z of 2.5e-5 is the area
  // itself, not scaled to unit length as in the cases above.
  gePolygon* p = MakePolygon({0, 1, 2});
  gePolygonCompNormal(p, thin);
  EXPECT_NEAR(p->normal.z, 2.5e-5f, 1e-10);
  gePolygonDispose(p);
}

TEST(GePolygon, HolesCountAsConcaveWithALevelTwoNote) {
  const MathVector v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Seven entries with an outline of three. No normal is computed first: the differing counts are
  // enough for the answer.
  gePolygon* p = MakePolygon({0, 1, 2, -1, 3, 2, 1});
  DebugLevel level(2, 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonChkConcave(p, v), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "   gePolygonChkConcave: nvert != outNvert\n");
  gePolygonDispose(p);
}

TEST(GePolygon, Colinear) {
  const float o[2] = {0, 0}, a[2] = {1, 1}, b[2] = {2, 2}, c[2] = {1, 1e-3f}, d[2] = {2, 0};
  EXPECT_EQ(gePolygonColinear(o, a, b, 1e-6f), 1);
  // Point c lies 0.001 off the line o-d, with cross product 1 * 0 - 0.001 * 2 = -0.002, so the
  // answer changes between the tolerances 1e-6 and 0.01.
  EXPECT_EQ(gePolygonColinear(o, c, d, 1e-6f), 0);
  EXPECT_EQ(gePolygonColinear(o, c, d, 0.01f), 1);
}

TEST(GePolygon, IntersectLineCases) {
  // The two segments are not interchangeable: c strictly inside a-b gives result 1, while a
  // strictly inside c-d gives 0 and only sets touching. Sharing just an end point also gives 0
  // with touching 1.
  struct Case {
    const char* name;
    float a[2], b[2], c[2], d[2];
    int32_t result, touching;
  } cases[] = {
      {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 0},
      {"c on the segment", {0, 0}, {2, 0}, {1, 0}, {1, 1}, 1, 1},
      {"meeting at an end", {0, 0}, {2, 0}, {2, 0}, {3, 1}, 0, 1},
      {"overlapping on one line", {0, 0}, {2, 2}, {1, 1}, {3, 3}, 1, 1},
      {"end to end on one line", {0, 0}, {1, 1}, {1, 1}, {2, 2}, 0, 1},
      {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0},
      {"apart on one line", {0, 0}, {1, 0}, {2, 0}, {3, 0}, 0, 0},
      {"d touches the segment's line beyond it", {0, 0}, {1, 0}, {2, 1}, {3, 0}, 0, 0},
      {"a on c-d", {1, 0}, {1, 2}, {0, 0}, {2, 0}, 0, 1},
      // Sharing an end some units from the origin: the shared end is exactly on both lines.
      {"sharing an end away from the origin", {-9.26269341f, 4.77611446f},
       {-9.83811378f, 7.07191324f}, {-6.35544348f, -0.52080369f}, {-9.83811378f, 7.07191324f}, 0,
       1},
  };
  for (const Case& c : cases) {
    // Neither expected value is -1, so a call that leaves touching unwritten fails.
    int32_t touching = -1;
    EXPECT_EQ(intersectLine(c.a, c.b, c.c, c.d, &touching), c.result) << c.name;
    EXPECT_EQ(touching, c.touching) << c.name;
  }
}

TEST(GePolygon, CleanDegenerateCases) {
  // The kept lists follow one rule: an entry goes when it equals the one before it in its own
  // contour, the first being compared with the last. So {0, 1, 1, 0} loses its first 0 and its
  // second 1, leaving {1, 0}. Positions are compared only when vertices are passed, and index 9
  // has none to compare.
  struct Case {
    const char* name;
    std::vector<int32_t> indices;
    bool withVertices;
    std::vector<int32_t> kept;
    int32_t result;
  } cases[] = {
      {"repeated inside", {4, 7, 7, 9}, false, {4, 7, 9}, 1},
      {"all the same", {4, 4, 4}, false, {}, 0},
      {"first against last", {3, 5, 6, 3}, false, {5, 6, 3}, 1},
      {"equal positions kept without vertices", {0, 1, 5, 2}, false, {0, 1, 5, 2}, 1},
      {"equal positions merged with vertices", {0, 1, 5, 2}, true, {0, 1, 2}, 1},
      {"out of range kept", {0, 1, 9, 2}, true, {0, 1, 9, 2}, 1},
      {"separator kept", {0, 1, 2, -1, 3, 3, 4, 5}, false, {0, 1, 2, -1, 3, 4, 5}, 1},
      // Each contour closes on itself; a hole may touch the outline at its first corner.
      {"hole ending on the outline's first corner", {0, 1, 2, 3, -1, 4, 2, 0}, false,
       {0, 1, 2, 3, -1, 4, 2, 0}, 1},
      {"hole ending on a vertex at the outline's first corner", {1, 2, 3, 0, -1, 4, 3, 5}, true,
       {1, 2, 3, 0, -1, 4, 3, 5}, 1},
      {"hole's first against its last", {0, 1, 2, -1, 3, 4, 2, 3}, false, {0, 1, 2, -1, 4, 2, 3}, 1},
      {"down to two", {0, 1, 1, 0}, false, {1, 0}, 0},
      // The outline, before the first separator, needs three corners of its own.
      {"separators only", {-1, -2, -3}, false, {-1, -2, -3}, 0},
      {"outline collapsed before a hole", {2, 2, 2, -1, 3, 4, 5}, false, {-1, 3, 4, 5}, 0},
      {"outline of two before a hole", {0, 1, -1, 2, 3, 4}, false, {0, 1, -1, 2, 3, 4}, 0},
  };
  // Vertex 5 sits exactly on vertex 1; there are 6 vertices.
  const MathVector v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}, {1, 0, 0}};
  // A negative indent counts as none, so the expected note has no leading spaces.
  DebugLevel level(2, -1);
  for (const Case& c : cases) {
    gePolygon* p = MakePolygon(c.indices);
    ASSERT_EQ(gePolygonCreateUvlist(p), 1);
    for (int k = 0; k < p->nvert; ++k) p->uvIdx[k] = p->vertexIdx[k] + 200;
    testing::internal::CaptureStderr();
    EXPECT_EQ(gePolygonCleanDegenerate(p, 6, c.withVertices ? v : nullptr), c.result) << c.name;
    // Ends the capture before the next round starts another; googletest allows one at a time.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Indices(p), c.kept) << c.name;
    // A pass by index alone leaves the flag at 0; only one that was given positions sets it.
    EXPECT_EQ(p->degenerateChecked, c.withVertices ? 1 : 0) << c.name;
    for (int k = 0; k < p->nvert; ++k) {
      // Removing entry 5 from {0, 1, 5, 2} must move normal 102 and texture index 202 into slot 2
      // along with vertex 2. A separator keeps its own pair, 99 and 199.
      EXPECT_EQ(p->normalIdx[k], p->vertexIdx[k] + 100) << c.name;
      EXPECT_EQ(p->uvIdx[k], p->vertexIdx[k] + 200) << c.name;
    }
    // The expected outline ends at the first negative entry kept: {-1, 3, 4, 5} gives 0, {0, 1, 2,
    // -1, 3, 4, 5} gives 3.
    int32_t outNvert = int32_t(c.kept.size());
    for (size_t k = 0; k < c.kept.size(); ++k)
      if (c.kept[k] < 0) {
        outNvert = int32_t(k);
        break;
      }
    if (c.kept.size() != c.indices.size()) {
      EXPECT_EQ(p->outNvert, outNvert) << c.name;
    }
    // Only a merge by position prints a note; repeated indices are dropped silently.
    const bool merged = std::string(c.name) == "equal positions merged with vertices";
    EXPECT_EQ(printed, merged ? "gePolygonCleanDegenerate: Identical vertices --> removed\n" : "")
        << c.name;
    gePolygonDispose(p);
  }
  // Fewer than three entries are refused at once.
  gePolygon* p = MakePolygon({0, 1, 2});
  // Shortened by hand because gePolygonCreate refuses two entries.
  p->nvert = 2;
  EXPECT_EQ(gePolygonCleanDegenerate(p, 6, v), 0);
  // The flag is set even though the polygon was refused.
  EXPECT_EQ(p->degenerateChecked, 1);
  gePolygonDispose(p);
}

TEST(GeDebug, LevelsAndIndent) {
  // A message prints when its level is not above the print level: at print level 1, level 1
  // appears and level 2 does not.
  struct Case {
    int32_t printLevel, indent, level;
    const char* expected;
  } cases[] = {
      {-1, 4, -1, "x 7\n"},    // always, never indented
      {-1, 4, -2, "    x 7\n"},  // always, indented
      {-1, 4, 0, ""},          // nothing at the default level
      {1, 2, 1, "  x 7\n"},
      {1, 2, 2, ""},
      {3, -5, 0, "x 7\n"},     // a negative indent counts as none
  };
  for (const Case& c : cases) {
    DebugLevel level(c.printLevel, c.indent);
    testing::internal::CaptureStderr();
    geDebugPrint(c.level, "x %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.level;
  }
}
