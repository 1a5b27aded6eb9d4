/*
 * Checks how a mesh is built patch by patch and how its elements are then found, placed and marked
 * as changed. The building cases sit in a table whose checks each get an empty mesh and compare
 * the elements, links, grid indices and handles with values worked out by hand. Further tests call
 * the tag tables, the geometric helpers, the finders and the touch functions directly. The last
 * ones build on locked rings, with global keys, and with one allocation after another failing.
 * Messages are caught as text and compared, and meshes are freed between cases so that none sees
 * another's elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_invariants.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_topology.h"

namespace {

using meshfix::Nth;
using meshfix::Reported;

// Counterclockwise from the bottom left, the order in which a patch keeps its four vertices.
constexpr float Square[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
// The bottom is 10 wide and the top 6, so the mean width is 8 and differs from both.
constexpr float Trapezoid[4][3] = {{0, 0, 0}, {10, 0, 0}, {8, 10, 0}, {2, 10, 0}};

class MeshTopologyTest : public meshfix::MeshTest {};

// Looks at x and y alone, so a test that cares about z compares it separately. The comparison
// allows for float rounding but no more.
void ExpectPoint(const float* p, float x, float y, const char* what) {
  EXPECT_FLOAT_EQ(p[0], x) << what;
  EXPECT_FLOAT_EQ(p[1], y) << what;
}

// Live elements are numbered from 1, so V(m, 1) is the first vertex made.
MeshVertex* V(MeshMesh* m, int32_t i) { return Nth<MeshVertex>(m, MESH_VERTEX, i); }
MeshPatch* P(MeshMesh* m, int32_t i) { return Nth<MeshPatch>(m, MESH_PATCH, i); }

// Each case builds on a fresh mesh and checks what the building must give.
struct TopologyCase {
  const char* name;
  // Returns nothing, so a check may use the fatal assertions. These leave that one check, and the
  // loop goes on to the next case.
  std::function<void(MeshMesh*)> check;
};

const std::vector<TopologyCase> Cases = {
    {"the first patch makes its elements in order",
     [](MeshMesh* m) {
       MeshPatch* patch = meshfix::NewPatch(m, Square);
       ASSERT_NE(patch, nullptr);
       // Four corners, four edges with one spline each, and two tangents for a spline.
       EXPECT_EQ(m->vertices.Count, 4);
       EXPECT_EQ(m->edges.Count, 4);
       EXPECT_EQ(m->splines.Count, 4);
       EXPECT_EQ(m->tangents.Count, 8);
       EXPECT_EQ(m->patches.Count, 1);
       EXPECT_TRUE(m->Fused);
       EXPECT_EQ(patch->index, 1);
       // Vertex 1 is the bottom-left corner; corners at grid indices 10000 and 10001.
       const int32_t grid[4][2] = {{10000, 10000}, {10001, 10000}, {10001, 10001}, {10000, 10001}};
       for (int k = 0; k < 4; ++k) {
         MeshVertex* v = V(m, k + 1);
         EXPECT_EQ(patch->vertex[k], v);
         ExpectPoint(v->Point, Square[k][0], Square[k][1], "corner");
         EXPECT_EQ(v->GridIndex[0], grid[k][0]);
         EXPECT_EQ(v->GridIndex[1], grid[k][1]);
         // Fnew marks an element that has still to be set up, so a finished patch may not leave it
         // on any of its parts.
         EXPECT_FALSE(v->Fnew);
       }
       // Edges left, right, bottom, top, each with one new spline made in the same order.
       const int ends[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
       // Row k of ends and tags describes the same side. Vertical sides run upwards and horizontal
       // ones to the right, also the left and top sides, so the direction does not go round the
       // patch.
       const int32_t tags[4] = {VL, VR, HD, HU};
       for (int k = 0; k < 4; ++k) {
         auto* e = Nth<MeshEdge>(m, MESH_EDGE, k + 1);
         EXPECT_EQ(patch->edge[tags[k]], e);
         EXPECT_EQ(e->BgnVertex, patch->vertex[ends[k][0]]);
         EXPECT_EQ(e->EndVertex, patch->vertex[ends[k][1]]);
         ASSERT_NE(e->SplineList, nullptr);
         // An uncut edge has exactly one spline in its list.
         EXPECT_EQ(e->SplineList->next, nullptr);
         MeshSpline* s = e->SplineList->spline;
         EXPECT_EQ(s->index, k + 1);
         EXPECT_EQ(s->stag, unsigned(MeshTagIsHorizontal(tags[k])));
         EXPECT_TRUE(s->Fmodified);
         EXPECT_FALSE(s->Fnew || e->Fnew);
         // The patch lies on the side its tag names; the other side is the border.
         const MeshSideSegment& own = MeshSplineSegment(s, MeshSegmentOfTag(tags[k]));
         // The two segments of a spline are numbered 0 and 1, so subtracting from 1 gives the
         // other side.
         const MeshSideSegment& other = MeshSplineSegment(s, 1 - MeshSegmentOfTag(tags[k]));
         EXPECT_EQ(own.Patch, patch);
         EXPECT_EQ(own.EdgeTag, unsigned(tags[k]));
         EXPECT_EQ(other.Patch, nullptr);
         // The empty side already has the tag that a neighbour there would use: the right side of
         // this patch is the left side of the next one.
         EXPECT_EQ(other.EdgeTag, unsigned(MeshOppositeTag(tags[k])));
         // Tangents 2k+1 and 2k+2 are the spline's, unpaired at the corners: a third along.
         EXPECT_EQ(s->BgnTangent->index, 2 * k + 1);
         EXPECT_EQ(s->EndTangent->index, 2 * k + 2);
         const float* b = s->BgnVertex->Point;
         const float* f = s->EndVertex->Point;
         // The 0.3 applies to both coordinates of the chord. On the bottom side, from (0, 0) to
         // (10, 0), the handle stands at (3, 0).
         ExpectPoint(s->BgnTangent->Point, b[0] + 0.3f * (f[0] - b[0]), b[1] + 0.3f * (f[1] - b[1]),
                     "begin handle");
         EXPECT_TRUE(s->BgnTangent->AutoTangentFlag);
         // At a corner there is just one spline in each direction, so the handle has nothing to
         // pair with yet.
         EXPECT_EQ(s->BgnTangent->opposite, nullptr);
       }
       // The left side is made first and runs upwards, so its two tangents fill the up slot of the
       // bottom-left vertex and the down slot of the top-left one.
       EXPECT_EQ(patch->vertex[0]->UpTangent, Nth<MeshTangent>(m, MESH_TANGENT, 1));
       EXPECT_EQ(patch->vertex[3]->DownTangent, Nth<MeshTangent>(m, MESH_TANGENT, 2));
       // The top-right corner of a root lies at (1, 1) of its own square.
       EXPECT_FLOAT_EQ(patch->st[2][0], 1);
       EXPECT_FLOAT_EQ(patch->st[2][1], 1);
     }},
    {"tiling right from a square continues it by its width",
     [](MeshMesh* m) {
       MeshPatch* first = meshfix::NewPatch(m, Square);
       MeshPatch* tile = MeshTilePatch(m, first, VR);
       ASSERT_NE(tile, nullptr);
       EXPECT_EQ(tile->index, 2);
       // The right side moves by the width of the square, from x = 10 to x = 20.
       ExpectPoint(tile->vertex[1]->Point, 20, 0, "new bottom-right");
       ExpectPoint(tile->vertex[2]->Point, 20, 10, "new top-right");
       EXPECT_EQ(tile->vertex[0], first->vertex[1]);
       EXPECT_EQ(tile->vertex[3], first->vertex[2]);
       EXPECT_EQ(tile->edge[VL], first->edge[VR]);  // the shared side is one edge
       MeshSpline* shared = first->edge[VR]->SplineList->spline;
       // The spline was a border of the first patch with its right side empty. The tile fills that
       // side instead of making a second spline at the same place.
       EXPECT_EQ(shared->LeftSideSegment.Patch, first);
       EXPECT_EQ(shared->RightSideSegment.Patch, tile);
       // The tile adds two vertices and three sides to the first patch: 4 + 2 vertices, 4 + 3
       // edges and splines, and 8 + 6 tangents.
       EXPECT_EQ(m->vertices.Count, 6);
       EXPECT_EQ(m->edges.Count, 7);
       EXPECT_EQ(m->splines.Count, 7);
       EXPECT_EQ(m->tangents.Count, 14);
       // The shared bottom vertex now has an automatic pair: one line through it, parallel to
       // the chord between its neighbours, each handle at 0.3 of its own chord.
       MeshVertex* mid = first->vertex[1];
       ASSERT_EQ(mid->LeftTangent->opposite, mid->RightTangent);
       // The neighbours lie at x = 0 and x = 20, both 10 away, so the handles stand 3 to either
       // side of the vertex at x = 10.
       ExpectPoint(mid->LeftTangent->Point, 7, 0, "left of the pair");
       ExpectPoint(mid->RightTangent->Point, 13, 0, "right of the pair");
     }},
    {"tiling right from a trapezoid moves by the mean of its widths",
     [](MeshMesh* m) {
       // Both new corners move by the same (10 + 6) / 2 = 8, from (10, 0) to (18, 0) and from (8,
       // 10) to (16, 10), so the new side keeps the slant of the old one.
       MeshPatch* tile = MeshTilePatch(m, meshfix::NewPatch(m, Trapezoid), VR);
       ExpectPoint(tile->vertex[1]->Point, 18, 0, "bottom moved by 8");
       ExpectPoint(tile->vertex[2]->Point, 16, 10, "top moved by 8");
     }},
    {"tiling left, down and up follow the grid table",
     [](MeshMesh* m) {
       // All three tiles start from the same patch, so none of them depends on another.
       MeshPatch* first = meshfix::NewPatch(m, Square);
       MeshPatch* left = MeshTilePatch(m, first, VL);
       MeshPatch* down = MeshTilePatch(m, first, HD);
       MeshPatch* up = MeshTilePatch(m, first, HU);
       ExpectPoint(left->vertex[0]->Point, -10, 0, "left");
       ExpectPoint(left->vertex[3]->Point, -10, 10, "left");
       // The first patch starts at 10000, which leaves room for the grid to grow to the left and
       // downwards without going below zero.
       EXPECT_EQ(left->vertex[0]->GridIndex[0], 9999);
       ExpectPoint(down->vertex[0]->Point, 0, -10, "down");
       ExpectPoint(down->vertex[1]->Point, 10, -10, "down");
       EXPECT_EQ(down->vertex[1]->GridIndex[1], 9999);
       ExpectPoint(up->vertex[3]->Point, 0, 20, "up");
       ExpectPoint(up->vertex[2]->Point, 10, 20, "up");
       // A shared side has opposite tags in its two patches: the bottom of the upper one is the
       // top of the lower one.
       EXPECT_EQ(up->edge[HD], first->edge[HU]);
       EXPECT_EQ(down->edge[HU], first->edge[HD]);
       EXPECT_EQ(left->edge[VR], first->edge[VL]);
     }},
    {"the corner of an L is the parallelogram point of the other three",
     [](MeshMesh* m) {
       MeshPatch* first = meshfix::NewPatch(m, Square);
       MeshPatch* right = MeshTilePatch(m, first, VR);
       MeshPatch* up = MeshTilePatch(m, first, HU);
       const float bent[3] = {12, 22, 3};
       // The corner (10, 20) is pulled away before the last tile is made, so the result shows that
       // the tile works from the real positions and not from a regular grid.
       MeshSetVertex(up->vertex[2], bent);
       // Three of the corners are there already, (10, 10), (20, 10) and the bent one, so just the
       // top right has to be worked out.
       MeshPatch* corner = MeshTilePatch(m, right, HU);
       // (20, 10) + (12, 22) - (10, 10), z alike.
       const float* p = corner->vertex[2]->Point;
       ExpectPoint(p, 22, 22, "corner");
       EXPECT_FLOAT_EQ(p[2], 3);
       EXPECT_EQ(corner->vertex[3], up->vertex[2]);
       // The new patch takes over the side of the upper patch as well as that of the one below it.
       EXPECT_EQ(corner->edge[VL], up->edge[VR]);
       // Four patches in two rows of two share their sides: 3 x 3 vertices, and 6 horizontal and 6
       // vertical edges.
       EXPECT_EQ(m->patches.Count, 4);
       EXPECT_EQ(m->vertices.Count, 9);
       EXPECT_EQ(m->edges.Count, 12);
     }},
    {"a tile filling a hole keeps all four corners",
     [](MeshMesh* m) {
       // Builds a row of three patches with one on top of either end, which leaves a gap above the
       // middle one.
       MeshPatch* first = meshfix::NewPatch(m, Square);
       MeshPatch* right = MeshTilePatch(m, first, VR);
       MeshPatch* right2 = MeshTilePatch(m, right, VR);
       MeshPatch* up = MeshTilePatch(m, first, HU);
       MeshPatch* up2 = MeshTilePatch(m, right2, HU);
       const int32_t vertices = m->vertices.Count;
       MeshPatch* hole = MeshTilePatch(m, right, HU);
       // All four corners of the gap exist, so filling it may not add a vertex.
       EXPECT_EQ(m->vertices.Count, vertices);
       EXPECT_EQ(hole->vertex[3], up->vertex[2]);
       EXPECT_EQ(hole->vertex[2], up2->vertex[3]);
       EXPECT_EQ(hole->edge[VL], up->edge[VR]);
       EXPECT_EQ(hole->edge[VR], up2->edge[VL]);
     }},
    {"a child's border spline tiles its parent",
     [](MeshMesh* m) {
       // The split patch is put together by the fixture, so its corners are given their grid
       // indices by hand. The tile finds its corners through these.
       MeshPatch* parent = meshfix::AddSplitPatch(m, Square, 0.5f);
       const int32_t grid[4][2] = {{10000, 10000}, {10001, 10000}, {10001, 10001}, {10000, 10001}};
       for (int k = 0; k < 4; ++k)
         parent->vertex[k]->GridIndex[0] = grid[k][0], parent->vertex[k]->GridIndex[1] = grid[k][1];
       // The top side was cut in half, and the second spline in its list is the right half, which
       // borders on a child and not on the parent itself.
       MeshSpline* topRight = parent->edge[HU]->SplineList->next->spline;
       ASSERT_TRUE(topRight->RightSideSegment.Patch->ChildPatchFlag);
       MeshPatch* tile = MeshDragPatch(m, topRight);
       ASSERT_NE(tile, nullptr);
       // Although half a side was dragged, the tile stands on the whole top side of the parent,
       // from corner to corner.
       EXPECT_EQ(tile->vertex[0], parent->vertex[3]);
       EXPECT_EQ(tile->vertex[1], parent->vertex[2]);
       ExpectPoint(tile->vertex[2]->Point, 10, 20, "above the parent");
       EXPECT_EQ(tile->edge[HD], parent->edge[HU]);
       // The half spline itself names the tile on its upper side, which was empty before.
       EXPECT_EQ(topRight->LeftSideSegment.Patch, tile);
     }},
    {"dragging a spline between two patches makes nothing",
     [](MeshMesh* m) {
       MeshPatch* first = meshfix::NewPatch(m, Square);
       MeshTilePatch(m, first, VR);
       const auto before = meshfix::Topology(m);
       // Both sides of this spline are taken, so there is no empty side on which a patch could go.
       EXPECT_EQ(MeshDragPatch(m, first->edge[VR]->SplineList->spline), nullptr);
       EXPECT_EQ(meshfix::Topology(m), before);
       // A border spline drags out the patch on its empty side.
       MeshPatch* above = MeshDragPatch(m, first->edge[HU]->SplineList->spline);
       ASSERT_NE(above, nullptr);
       EXPECT_EQ(above->edge[HD], first->edge[HU]);
     }},
    {"a second first patch is refused",
     [](MeshMesh* m) {
       meshfix::NewPatch(m, Square);
       const auto before = meshfix::Topology(m);
       MeshPatch* again = nullptr;
       // The result is stored from inside the call that catches the message, so the text and the
       // null can both be checked.
       EXPECT_EQ(Reported([&] { again = meshfix::NewPatch(m, Trapezoid); }),
                 "Sorry, for now you can not create a new patch in the same mesh\n");
       EXPECT_EQ(again, nullptr);
       EXPECT_EQ(meshfix::Topology(m), before);
     }},
    {"a retired spline is left for undo and a new one made live once",
     [](MeshMesh* m) {
       // Three splines that differ in their ends: one each way between the vertices, and one that
       // begins and ends at the same vertex and stays live.
       MeshVertex* b = meshfix::Vertex(m, 0, 0);
       MeshVertex* e = meshfix::Vertex(m, 10, 0);
       MeshSpline* kept = meshfix::Spline(m, b, e, true);
       MeshSpline* retired = meshfix::Spline(m, e, b, true);
       MeshSpline* later = meshfix::Spline(m, b, b, true);
       // Retired elements are numbered downwards in the order they are retired, so the first
       // becomes -1 and the second -2.
       ASSERT_TRUE(MeshListMoveToDeleted(m->splines, kept));
       ASSERT_TRUE(MeshListMoveToDeleted(m->splines, retired));
       retired->Fnew = kept->Fnew = 1;
       EXPECT_EQ(retired->index, -2);
       // Asks for exactly the ends of the second retired spline, which would match if the search
       // went into the deleted list.
       MeshSpline* made = MeshFindOrMakeSpline(m, e, b);
       ASSERT_NE(made, nullptr);
       EXPECT_NE(made, retired);
       EXPECT_TRUE(made->Fnew);  // to be set up
       EXPECT_EQ(m->splines.Count, 2);
       EXPECT_EQ(made->index, 2);
       // The spline that stayed live was third and moves up to 1 once the two before it are gone,
       // and the new one follows it as 2.
       EXPECT_EQ(later->index, 1);
       EXPECT_EQ(m->splines.DeletedCount, -2);
       EXPECT_EQ(retired->index, -2);
       EXPECT_EQ(kept->index, -1);
       // The ends are filled in by hand here, and until then a search by ends has nothing to match
       // the new spline with.
       made->BgnVertex = e, made->EndVertex = b;
       // Found again live: neither moved nor counted twice.
       EXPECT_EQ(MeshFindOrMakeSpline(m, e, b), made);
       EXPECT_EQ(m->splines.Count, 2);
       EXPECT_EQ(m->splines.Tail, made);
     }},
    {"an edge substitute re-expresses its part of the parent edge",
     [](MeshMesh* m) {
       MeshPatch* parent = meshfix::AddSplitPatch(m, Square, 0.25f);
       MeshEdge* bottom = parent->edge[HD];
       MeshSpline* h1 = bottom->SplineList->spline;
       MeshSpline* h2 = bottom->SplineList->next->spline;
       // The parent's bottom edge is shared out between the two splines, the first covering 0 to
       // 0.25 of it and the second 0.25 to 1.
       meshfix::Face(h1, parent, bottom, HD, 0, 0.25f);
       meshfix::Face(h2, parent, bottom, HD, 0.25f, 1);
       MeshEdge* part = MeshAllocEdge(m);
       EXPECT_EQ(Reported([&] { MeshSubstituteEdge(part, bottom, HD, h2->BgnVertex, h2->EndVertex); }), "");
       EXPECT_FALSE(part->Fnew);
       EXPECT_EQ(part->BgnVertex, h2->BgnVertex);
       ASSERT_NE(part->SplineList, nullptr);
       EXPECT_EQ(part->SplineList->spline, h2);
       EXPECT_EQ(part->SplineList->next, nullptr);
       // The part runs from 0.25 to 1 of the parent edge. Taken relative to it, the ends of the
       // spline become (0.25 - 0.25) / 0.75 = 0 and (1 - 0.25) / 0.75 = 1.
       EXPECT_FLOAT_EQ(h2->LeftSideSegment.min, 0);
       EXPECT_FLOAT_EQ(h2->LeftSideSegment.max, 1);
       // The segment now names the new edge, which is why the second call below finds no spline of
       // the parent edge in this range.
       EXPECT_EQ(h2->LeftSideSegment.Edge, part);
       EXPECT_FLOAT_EQ(h1->LeftSideSegment.max, 0.25f);  // outside the part: untouched
       // The same again: its spline no longer names the parent edge.
       EXPECT_EQ(Reported([&] { MeshSubstituteEdge(part, bottom, HD, h2->BgnVertex, h2->EndVertex); }),
                 "Edge to be substituted does not match parent edge.\n");
     }},
};

TEST_F(MeshTopologyTest, BuildingGivesTheExpectedElements) {
  for (const TopologyCase& c : Cases) {
    // A failure inside a check names its case through this, since the checks share this one loop.
    SCOPED_TRACE(c.name);
    c.check(MeshCreateMesh());
    meshfix::FreeAllMeshes();
  }
}

TEST_F(MeshTopologyTest, TagTablesAndTheirFallbacks) {
  struct Case {
    int32_t tag, segment, horizontal, opposite, checked;
    bool reported;
  };
  // The last two rows are just outside the valid tags 0 to 3. There each function reports the
  // error and falls back to a fixed answer: segment 0, horizontal, opposite 2 and tag 3.
  const Case cases[] = {
      {VL, RD, 0, VR, VL, false}, {VR, LU, 0, VL, VR, false}, {HD, LU, 1, HU, HD, false},
      {HU, RD, 1, HD, HU, false}, {4, 0, 1, 2, 3, true},      {-1, 0, 1, 2, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string expected = c.reported ? "Internal error: Invalid edge tag\n" : "";
    // The value is checked inside the call that catches the message, so one run of the function
    // proves both.
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshSegmentOfTag(c.tag), c.segment); }), expected);
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshTagIsHorizontal(c.tag), c.horizontal); }), expected);
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshOppositeTag(c.tag), c.opposite); }), expected);
    EXPECT_EQ(Reported([&] { EXPECT_EQ(MeshCheckTag(c.tag), c.checked); }), expected);
  }
}

TEST_F(MeshTopologyTest, OrientationAndPointInQuadAllowTheTolerance) {
  struct Case {
    float p[2], q[2], r[2];
    int32_t expected;
  };
  // c = (q - p) x (r - p): 0.00005 and 0.0001 count as collinear.
  const Case cases[] = {
      {{0, 0}, {1, 0}, {2, 0.00005f}, 0}, {{0, 0}, {1, 0}, {0.5f, 0.0001f}, 0},
      {{0, 0}, {1, 0}, {2, 0.0002f}, 1},  {{0, 0}, {1, 0}, {2, -0.0002f}, -1},
      {{0, 0}, {1, 0}, {0, 1}, 1},        {{0, 0}, {0, 1}, {1, 0}, -1},
  };
  // In the last row q - p is (0, 1) and r - p is (1, 0), so c = 0 * 0 - 1 * 1 = -1, a clockwise
  // turn.
  for (const Case& c : cases) EXPECT_EQ(MeshOrientation(c.p, c.q, c.r), c.expected);
  const float a[2] = {0, 0}, b[2] = {10, 0}, c2[2] = {10, 10}, d[2] = {0, 10};
  struct Inside {
    float p[2];
    int32_t expected;
  };
  // Points on a side and on a corner count as inside. Against the bottom side the fourth point
  // gives 10 * -0.01 = -0.1, far beyond the tolerance of 0.0001, and is outside.
  const Inside points[] = {{{5, 5}, 1}, {{10, 5}, 1}, {{0, 0}, 1}, {{5, -0.01f}, 0}, {{11, 5}, 0}};
  for (const Inside& p : points) EXPECT_EQ(MeshPointInQuad(p.p, a, b, c2, d), p.expected);
}

TEST_F(MeshTopologyTest, VectorTimesMatrixTakesTheRowVectorOnTheLeft) {
  const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float x[4] = {1, 0, -1, 2};
  float out[4];
  MeshVectorTimesMatrix(m, x, out);
  // The first number is 1*1 + 0*5 - 1*9 + 2*13 = 18, down the first column. With the vector on the
  // right it would be 1 + 0 - 3 + 8 = 6, so the two conventions cannot be confused.
  const float expected[4] = {1 - 9 + 26, 2 - 10 + 28, 3 - 11 + 30, 4 - 12 + 32};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(out[j], expected[j]);
  float inPlace[4] = {1, 0, -1, 2};
  MeshVectorTimesMatrix(m, inPlace, inPlace);  // the result may overwrite its input
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(inPlace[j], expected[j]);
}

TEST_F(MeshTopologyTest, FindersReturnTheFirstMatchOrNone) {
  MeshMesh* m = MeshCreateMesh();
  MeshPatch* first = meshfix::NewPatch(m, Square);
  MeshPatch* right = MeshTilePatch(m, first, VR);
  // Corners 0 and 3 are the bottom and top of the side shared with the first patch, and 1 and 2
  // belong to the tile alone.
  MeshVertex** c = right->vertex;
  EXPECT_EQ(MeshFindPatch(m, c[0], c[1], c[2], c[3]), right);
  EXPECT_EQ(MeshFindPatch(m, c[1], c[2], c[3], c[0]), nullptr);  // order counts
  EXPECT_EQ(MeshFindGridVertex(m, 10002, 10001), c[2]);
  EXPECT_EQ(MeshFindGridVertex(m, 10003, 10001), nullptr);
  EXPECT_EQ(MeshFindByIndex(m, MESH_PATCH, 2), right);
  EXPECT_EQ(MeshFindByIndex(m, MESH_EDGE, 99), nullptr);
  // 6 is no element kind, and the search gives null for it instead of failing.
  EXPECT_EQ(MeshFindByIndex(m, 6, 1), nullptr);
  MeshEdge* shared = first->edge[VR];
  EXPECT_EQ(MeshFindEdge(m, c[0], c[3]), shared);
  // An edge has a direction, and the same two vertices the other way round do not match.
  EXPECT_EQ(MeshFindEdge(m, c[3], c[0]), nullptr);
  MeshSpline* s = shared->SplineList->spline;
  EXPECT_EQ(MeshFindSpline(m, c[0], c[3]), s);
  EXPECT_EQ(MeshEdgeHasSpline(shared, s), 1);
  EXPECT_EQ(MeshEdgeHasSpline(right->edge[VR], s), 0);
  MeshSpline *ending = nullptr, *starting = nullptr;
  // The bottom vertex shared by both patches ends one bottom spline and starts the next.
  EXPECT_EQ(MeshFindSplinesAt(m, c[0], 1, &ending, &starting), 0);
  EXPECT_EQ(ending, first->edge[HD]->SplineList->spline);
  EXPECT_EQ(starting, right->edge[HD]->SplineList->spline);
  // With 0 the search looks at vertical splines. The vertex is the bottom of the shared side, so a
  // spline starts there and none ends there. The call clears the result left over from the search
  // before.
  EXPECT_EQ(MeshFindSplinesAt(m, c[0], 0, &ending, &starting), 0);
  EXPECT_EQ(ending, nullptr);
  EXPECT_EQ(starting, s);
  MeshVertex* lone = meshfix::Vertex(m, 50, 50);
  // A return of 1 says that nothing was found at all. One spline out of two is enough for 0, as
  // the call before shows.
  EXPECT_EQ(MeshFindSplinesAt(m, lone, 1, &ending, &starting), 1);
  // An unpositioned corner finds no patch.
  MeshVertex* fresh = MeshFindOrMakeGridVertex(m, 20000, 20000);
  // The vertex has its grid place but no position yet, which Fnew says.
  EXPECT_TRUE(fresh->Fnew);
  EXPECT_EQ(MeshFindPatch(m, fresh, c[1], c[2], c[3]), nullptr);
}

TEST_F(MeshTopologyTest, ParametricVerticesAreFoundWithinTheTolerance) {
  MeshMesh* m = MeshCreateMesh();
  MeshPatch* first = meshfix::NewPatch(m, Square);
  MeshSpline* s = first->edge[HD]->SplineList->spline;
  MeshVertex* v = MeshFindOrMakeSplineVertex(m, s, 0.5f);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->ParametricFlag && v->Fnew);
  // The four corners of the patch come first, so the new vertex is the fifth.
  EXPECT_EQ(v->index, 5);
  // For a parametric vertex the first number is the parameter on its spline and not an x, and the
  // third is the height to keep.
  const float at[3] = {0.5f, 0, 7};
  MeshPlaceVertex(v, at);
  // The bottom spline has its control points at x = 0, 3, 7 and 10, so the middle lies at (0 + 9 +
  // 21 + 10) / 8 = 5.
  ExpectPoint(v->Point, 5, 0, "on the spline");
  EXPECT_FLOAT_EQ(v->intrp_z, 7);
  EXPECT_FALSE(v->Fnew);
  // Off by 0.00009, which counts as the same parameter. The 0.0002 of the next line is too far,
  // and a second vertex is made on the spline.
  EXPECT_EQ(MeshFindOrMakeSplineVertex(m, s, 0.50009f), v);
  EXPECT_NE(MeshFindOrMakeSplineVertex(m, s, 0.5002f), v);
  // The parameter alone does not decide: the same 0.5 on another spline is another vertex.
  EXPECT_NE(MeshFindOrMakeSplineVertex(m, first->edge[HU]->SplineList->spline, 0.5f), v);
  // A placed vertex keeps its place.
  const float elsewhere[3] = {99, 99, 0};
  // The first placing cleared Fnew, so this one has no effect. A vertex shared by several patches
  // thus stays where the first of them put it.
  MeshPlaceVertex(v, elsewhere);
  ExpectPoint(v->Point, 5, 0, "placed once");
}

TEST_F(MeshTopologyTest, TouchingMarksTheSplinesAndPatchesConcerned) {
  MeshMesh* m = MeshCreateMesh();
  MeshPatch* first = meshfix::NewPatch(m, Square);
  MeshPatch* right = MeshTilePatch(m, first, VR);
  // The left spline here borders only on the first patch and the right one only on the tile, while
  // the upward one lies between both. The marks on the patches therefore show which splines were
  // reached.
  MeshVertex* mid = first->vertex[1];  // shared bottom vertex with a left/right pair
  MeshSpline* leftOf = mid->spline[PL];
  MeshSpline* rightOf = mid->spline[PR];
  MeshSpline* upOf = mid->spline[PU];
  struct Case {
    const char* name;
    std::function<void()> touch;
    bool left, right, up, firstPatch, rightPatch;
  };
  // The rows share one mesh, so a row that sets a flag has to put it back. A tangent reaches its
  // own spline and, through its opposite, the spline beyond the vertex, but not the one going up.
  const Case cases[] = {
      {"vertex", [&] { MeshTouchVertex(mid); }, true, true, true, true, true},
      {"tangent and its opposite", [&] { MeshTouchTangent(mid->LeftTangent); }, true, true, false,
       true, true},
      {"own spline skipped", [&] {
         // A global switch that leaves out the spline the tangent belongs to. The opposite
         // tangent's spline and its patch are still marked.
         MeshSkipOwnSpline = 1;
         MeshTouchTangent(mid->LeftTangent);
         MeshSkipOwnSpline = 0;
       }, false, true, false, false, true},
      {"broken tangent alone", [&] {
         // A broken tangent moves alone, so the touch does not pass on to its opposite and the
         // right side stays unmarked.
         mid->LeftTangent->BrokenTangentFlag = 1;
         MeshTouchTangent(mid->LeftTangent);
         mid->LeftTangent->BrokenTangentFlag = 0;
       }, true, false, false, true, false},
      {"segment", [&] { MeshTouchSegment(&rightOf->LeftSideSegment); }, false, false, false, false,
       true},
      {"all", [&] { MeshTouchAll(m); }, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing first, marks from the building or from the row before would pass for those
    // of this touch.
    meshfix::ClearModified(m);
    c.touch();
    EXPECT_EQ(bool(leftOf->Fmodified), c.left);
    EXPECT_EQ(bool(rightOf->Fmodified), c.right);
    EXPECT_EQ(bool(upOf->Fmodified), c.up);
    EXPECT_EQ(bool(first->Fmodified), c.firstPatch);
    EXPECT_EQ(bool(right->Fmodified), c.rightPatch);
  }
  // A child's touch reaches its parent.
  MeshPatch* parent = meshfix::AddSplitPatch(m, Square, 0.5f);
  MeshPatch* child = P(m, parent->index + 1);
  parent->Fmodified = child->Fmodified = 0;
  // A segment that belongs to no spline and names just the child, so the mark on the parent can
  // have come only through the child.
  MeshSideSegment segment{child, nullptr, 0, 1, 0};
  MeshTouchSegment(&segment);
  EXPECT_TRUE(child->Fmodified && parent->Fmodified);
}

TEST_F(MeshTopologyTest, RingsRepeatBuildingAndKeepOneTopology) {
  MeshMesh* a = MeshCreateMesh();
  MeshMesh* b = MeshCreateMesh();
  MeshMesh* c = MeshCreateMesh();
  // The meshes are locked while still empty, so everything the partners contain later comes from
  // the ring repeating what is done to the first mesh.
  ASSERT_EQ(MeshLockMesh(a, b), 0);
  ASSERT_EQ(MeshLockMesh(a, c), 0);
  MeshPatch* first = meshfix::NewPatch(a, Square);
  MeshPatch* right = MeshTilePatch(a, first, VR);
  MeshTilePatch(a, right, HU);
  MeshDragPatch(a, first->edge[VL]->SplineList->spline);
  // The first patch, its right neighbour, the one above that and the one dragged out to the left
  // make four on every mesh.
  for (MeshMesh* m : {b, c}) {
    EXPECT_TRUE(m->Fused);
    EXPECT_EQ(m->patches.Count, 4);
    EXPECT_EQ(meshfix::Topology(m), meshfix::Topology(a));
  }
  // A tile where a patch already is returns the given patch and changes no mesh of the ring.
  const auto before = meshfix::Topology(a);
  // The place to the right is taken. The result is the patch that was passed in and not the one
  // already standing there, so a caller can tell this from a new tile.
  EXPECT_EQ(MeshTilePatch(a, first, VR), first);
  // Asked again from a partner, to show that any mesh of the ring may start the operation.
  MeshPatch* twin = P(b, 1);
  EXPECT_EQ(MeshTilePatch(b, twin, VR), twin);
  for (MeshMesh* m : {a, b, c}) EXPECT_EQ(meshfix::Topology(m), before);
  // The counters of nested calls have to be back at zero after the repetitions along the ring and
  // after the calls that made nothing.
  EXPECT_EQ(MeshDepth.NewPatch, 0);
  EXPECT_EQ(MeshDepth.TilePatch, 0);
}

TEST_F(MeshTopologyTest, NewElementsTakeOneKeyPerGlobalKey) {
  struct Case {
    int32_t vertexKeys, tangentKeys;
    const char* report;
  };
  const Case cases[] = {
      {2, 2, ""},
      {2, 1, "Global vertex and tangent key counts differ: the new tangents take the vertex count\n"},
      {1, 3, "Global vertex and tangent key counts differ: the new tangents take the vertex count\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tangentKeys);
    MeshMesh* m = MeshCreateMesh();
    // The counts are set while the mesh is empty, so they matter only through the elements that
    // the new patch makes.
    m->NumGlobalVertexKeys = c.vertexKeys;
    m->NumGlobalTangentKeys = c.tangentKeys;
    const std::string report = Reported([&] { meshfix::NewPatch(m, Square); });
    // Four splines, each reporting once.
    std::string expected;
    // An empty report stops this loop at once, so for equal counts the expected text stays empty.
    for (int k = 0; k < 4 && *c.report != 0; ++k) expected += c.report;
    EXPECT_EQ(report, expected);
    for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next)
      EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), c.vertexKeys);
    // The tangents are compared with the vertex count also where their own count differs: with 1
    // and 3 they get one key and not three.
    for (MeshElement* e = m->tangents.Head; e != nullptr; e = e->next)
      EXPECT_EQ(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList), c.vertexKeys);
    // The handle keys lie a third along the keyed chord, with handles of their own.
    MeshSpline* bottom = P(m, 1)->edge[HD]->SplineList->spline;
    const MeshKey* k = bottom->BgnTangent->KeyList;
    // The bottom runs from x = 0 to 10, so the keys of its handles stand at 0.3 * 10 = 3 and 10 -
    // 0.3 * 10 = 7.
    EXPECT_FLOAT_EQ(k->Point[0], 3);
    EXPECT_FLOAT_EQ(k->Point[1], 0);
    EXPECT_FLOAT_EQ(bottom->EndTangent->KeyList->Point[0], 7);
    EXPECT_FLOAT_EQ(k->OutHandle[0], 3);  // towards an equal next key
    meshfix::FreeAllMeshes();
  }
}

// Every allocation of a first patch or a tile made to fail in turn, on a ring of three meshes
// keeping two keys: the caller gets null and hears of it, and the ring is as it was, undo list
// and lock state included; the first run that gets all its memory makes the patch whole, keys
// included, on every mesh of the ring.
TEST_F(MeshTopologyTest, ShortMemoryMakesThePatchWholeOrNotAtAll) {
  struct Step {
    const char* name;
    std::function<void(MeshMesh*)> prepare;
    std::function<MeshPatch*(MeshMesh*)> make;
  };
  // The three steps need different numbers of new vertices on a mesh: four for the first patch,
  // two for a tile and one for a tile set into a corner.
  const Step steps[] = {
      {"first patch", [](MeshMesh*) {}, [](MeshMesh* m) { return meshfix::NewPatch(m, Square); }},
      {"tile", [](MeshMesh* m) { meshfix::NewPatch(m, Square); },
       [](MeshMesh* m) { return MeshTilePatch(m, P(m, 1), VR); }},
      {"tile into a corner",
       [](MeshMesh* m) {
         // Two patches side by side and one on top of the first, which leaves the corner above the
         // second.
         meshfix::Quilt(m, 2, 1);
         MeshTilePatch(m, P(m, 1), HU);
       },
       [](MeshMesh* m) { return MeshTilePatch(m, P(m, 2), HU); }},
  };
  // Visits every mesh of the ring once. It also stops at null, so a mesh that is in no ring is
  // visited as well.
  const auto eachMesh = [](MeshMesh* ring, auto f) {
    MeshMesh* m = ring;
    do {
      f(m);
      m = m->circular;
    } while (m != nullptr && m != ring);
  };
  // The list lengths come first: a half-made element may name no vertex yet.
  const auto counts = [&](MeshMesh* ring) {
    std::vector<int32_t> out;
    eachMesh(ring, [&](MeshMesh* m) {
      for (int32_t kind = MESH_PATCH; kind <= MESH_TANGENT; ++kind) out.push_back(meshfix::Count(m, kind));
      // Neither value is an element count, but both have to be back where they were after a failed
      // attempt.
      out.insert(out.end(), {int32_t(m->Fused), m->UndoCount});
    });
    return out;
  };
  // One step's run; a failed assertion ends that step only.
  const auto run = [&](const Step& step) {
    MeshMesh* ring = meshfix::Ring(3);
    // Set before the preparation, so the elements made there have two keys as well and the final
    // check can cover the whole ring.
    eachMesh(ring, [](MeshMesh* m) { m->NumGlobalVertexKeys = m->NumGlobalTangentKeys = 2; });
    step.prepare(ring);
    ASSERT_EQ(meshfix::RingFault(ring), "");
    int32_t failures = 0;
    // Counts up the allocation that fails until one attempt gets through, which means that every
    // allocation before it has failed once.
    for (int32_t n = 1;; ++n) {
      SCOPED_TRACE(n);
      const std::vector<int32_t> lengths = counts(ring);
      const std::vector<float> before = meshfix::Snapshot(ring);
      MeshPatch* made = nullptr;
      MeshFailAllocation(n);
      const std::string report = Reported([&] { made = step.make(ring); });
      // Switched off again straight away, since the checks and snapshots that follow allocate too.
      MeshFailAllocation(0);
      if (made != nullptr) break;
      ++failures;
      // A null alone is not enough: the shortage must also have been reported. Other messages may
      // stand around this one, so the text is searched and not compared.
      EXPECT_NE(report.find("Not enough memory for the mesh"), std::string::npos) << report;
      ASSERT_EQ(counts(ring), lengths);
      ASSERT_EQ(meshfix::Snapshot(ring), before);
      // Keeps a step that fails for good from looping without end.
      ASSERT_LT(n, 2000);
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(meshfix::RingFault(ring), "");
    // The partners are checked as well as the first mesh, because the keys are made on each mesh
    // of its own.
    eachMesh(ring, [](MeshMesh* m) {
      for (MeshElement* e = m->vertices.Head; e != nullptr; e = e->next)
        EXPECT_EQ(MeshKeyCount(static_cast<MeshVertex*>(e)->KeyList), 2) << "vertex " << e->index;
      for (MeshElement* e = m->tangents.Head; e != nullptr; e = e->next)
        EXPECT_EQ(MeshKeyCount(static_cast<MeshTangent*>(e)->KeyList), 2) << "tangent " << e->index;
    });
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    run(step);
    // Reached even if an assertion ended the run early, since it returns from the lambda only. The
    // next step starts without leftover meshes.
    meshfix::FreeAllMeshes();
  }
}

}  // namespace
