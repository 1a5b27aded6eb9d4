// Drawing polyhedra, read back from the graphics layer's call log: the filled polygons with
// their normals, texture coordinates, materials, concave state and texture generation, the
// accurate form through the adaptive drawing, the outlines and the box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/gePHedron.h"
#include "render/gePHedronUtil.h"
#include "tests/render/ge_draw_fixture.h"
#include "tests/render/polyhedra.h"

namespace {

using V = std::array<float, 3>;
using Args = std::vector<std::vector<double>>;

// Polyhedra passed to keep() are disposed of in TearDown, which runs even when an ASSERT leaves
// the test early. The two concave settings are globals that some tests change, so they are put
// back here or the next test would start with them.
struct GePHedronRender : GeDraw {
  std::vector<gePHedron*> made;
  gePHedron* keep(gePHedron* ph) {
    made.push_back(ph);
    return ph;
  }
  void TearDown() override {
    for (gePHedron* ph : made) gePHedronDispose(ph);
    decomposeConcave = 1;
    defaultConcaveMode = 0;
    GeDraw::TearDown();
  }
};

// Drops the arguments, for tests that care about the order of the calls.
std::vector<std::string> names(const std::vector<irisgl::GLCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.name);
  return out;
}

std::vector<std::string> repeat(const std::vector<std::string>& part, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A regular pentagon of radius 20 in the z = 0 plane, or with its second corner pulled in
// to the centre's side (concave).
gePHedron* Pentagon(bool concaveShape) {
  std::vector<MathVector> v;
  for (int k = 0; k < 5; ++k) {
    const double a = 2 * M_PI * k / 5;
    // The line between corners 0 and 2 passes 20 * cos(72 degrees), about 6.2, from the centre. A
    // radius of 4 puts corner 1 inside that line and so makes the outline concave.
    const float r = concaveShape && k == 1 ? 4.0f : 20.0f;
    v.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0});
  }
  gePHedron* ph = gePHedronBeginNew();
  gePHedronAddVertices(ph, 5, v.data());
  const int32_t idx[5] = {0, 1, 2, 3, 4};
  gePHedronIndexAddPolygon(ph, 5, idx, nullptr, nullptr, -1, 1);
  gePHedronEndNew(ph);
  // The accurate form falls back to plain drawing without shading, so both settings are needed to
  // get a normal at each vertex.
  gePHedronUseShading(ph, 1);
  gePHedronSetNormalUsage(ph, USE_VERTEX_NORMALS);
  return ph;
}

TEST_F(GePHedronRender, LitCubeSendsOneNormalAndFourVerticesPerPolygon) {
  gePHedron* cube = keep(polyhedra::Cube());
  CallLog log;
  gePHedronRender(cube, 0, 0, 1);
  // The face normal goes out once, before the polygon is opened, and holds for its four vertices:
  // seven calls for each of the six faces.
  EXPECT_EQ(names(log.calls),
            repeat({"n3f", "bgnpolygon", "v3f", "v3f", "v3f", "v3f", "endpolygon"}, 6));
  const Args normals = argsOf(log.calls, "n3f");
  ASSERT_EQ(normals.size(), 6u);
  EXPECT_EQ(normals[0], (std::vector<double>{0, 0, -1})) << "face 0 2 3 1 at z = 0";
  // The third corner of face 0 2 3 1 is vertex 3, at 1 1 0, so the vertices are sent in the order
  // of the polygon's list.
  EXPECT_EQ(argsOf(log.calls, "v3f")[2], (std::vector<double>{1, 1, 0}));
  // Unlit: no normals.
  CallLog unlit;
  gePHedronRender(cube, 0, 0, 0);
  EXPECT_EQ(unlit.count("n3f"), 0u);
}

TEST_F(GePHedronRender, TextureCoordinates) {
  gePHedron* cube = keep(polyhedra::Cube());
  {
    // Generated coordinates asked for but absent: drawn untextured.
    CallLog log;
    gePHedronRender(cube, 1, 1, 0);
    EXPECT_EQ(log.count("t2f"), 0u);
    EXPECT_EQ(log.count("texgen"), 0u);
  }
  {
    // Generated ones present: one per vertex, by the vertex index, and no generation.
    cube->genUvs = static_cast<float(*)[2]>(calloc(8, sizeof(float[2])));
    cube->genUvCount = 8;
    // The first coordinate is the vertex's own number, which shows in the log which vertex each
    // pair was taken from: the second pair sent must start with 2, as face 0 2 3 1 has vertex 2
    // there.
    for (int i = 0; i < 8; ++i) cube->genUvs[i][0] = float(i), cube->genUvs[i][1] = 0.5f;
    CallLog log;
    gePHedronRender(cube, 1, 1, 0);
    EXPECT_EQ(log.count("texgen"), 0u);
    const Args uvs = argsOf(log.calls, "t2f");
    ASSERT_EQ(uvs.size(), 24u);
    EXPECT_EQ(uvs[1], (std::vector<double>{2, 0.5})) << "face 0 2 3 1";
  }
  // Polygons alternately with and without a uv list: generation goes on for those without,
  // only when that changes, and ends off.
  gePHedron* ph = gePHedronBeginNew();
  keep(ph);
  gePHedronAddVertices(ph, 8, polyhedra::CubeCorners().data());
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  gePHedronAddVertexUvs(ph, 4, uvs);
  const int32_t uvIdx[4] = {0, 1, 2, 3};
  // Faces 0, 2 and 3 get a uv list, 1 and 4 do not. Stopping at five faces makes the last one
  // drawn a face without a list, so generation is still on when the drawing ends and has to be
  // turned off.
  for (int f = 0; f < 5; ++f) {
    const auto& face = polyhedra::CubeFaces()[size_t(f)];
    gePHedronIndexAddPolygon(ph, 4, face.data(), nullptr, f == 0 || f == 2 || f == 3 ? uvIdx : nullptr, -1, -1);
  }
  gePHedronEndNew(ph);
  CallLog log;
  gePHedronRender(ph, 1, 0, 0);
  // On for face 1, off for face 2, no call for face 3, which also has a list, on for face 4 and
  // off at the end. Each change takes two calls, one for each coordinate.
  EXPECT_EQ(argsOf(log.calls, "texgen"),
            (Args{{TX_S, TG_ON}, {TX_T, TG_ON}, {TX_S, TG_OFF}, {TX_T, TG_OFF}, {TX_S, TG_ON},
                  {TX_T, TG_ON}, {TX_S, TG_OFF}, {TX_T, TG_OFF}}));
  // Three faces with a list, four vertices each.
  EXPECT_EQ(log.count("t2f"), 12u);
  EXPECT_EQ(log.calls.back().name, "texgen");
}

TEST_F(GePHedronRender, MaterialsAreBoundOnChange) {
  gePHedron* ph = gePHedronBeginNew();
  keep(ph);
  gePHedronAddVertices(ph, 8, polyhedra::CubeCorners().data());
  // Covers a positive material, zero, a negative one, the same material twice in a row, and a
  // return to an earlier one.
  const int32_t materials[6] = {3, 0, -5, 5, 5, 3};
  for (int f = 0; f < 6; ++f)
    gePHedronIndexAddPolygon(ph, 4, polyhedra::CubeFaces()[size_t(f)].data(), nullptr, nullptr,
                             materials[f], -1);
  gePHedronEndNew(ph);
  ASSERT_TRUE(ph->info & HAS_SUB_MATERIALS);
  gePHedronSetSingleMaterial(ph, 7);
  // Set again after the single material, so that the polygons' own materials are still used and 7
  // serves as the fallback.
  ph->info |= HAS_SUB_MATERIALS;
  gePHedronUseShading(ph, 1);
  CallLog log;
  gePHedronRender(ph, 0, 0, 0);
  // Materials 0 and -5 both fall back to 7 and share one bind, as do the two polygons with 5. The
  // last 3 is bound again because 5 came between, so six polygons take four binds.
  EXPECT_EQ(argsOf(log.calls, "lmbind"), (Args{{MATERIAL, 3}, {MATERIAL, 7}, {MATERIAL, 5}, {MATERIAL, 3}}));
  // The lit argument is 0 here, yet each polygon still gets its normal.
  EXPECT_EQ(log.count("n3f"), 6u) << "shading lights the polygons";
  // One material for the whole polyhedron: bound once.
  gePHedron* cube = keep(polyhedra::Cube());
  gePHedronSetSingleMaterial(cube, 9);
  gePHedronUseShading(cube, 1);
  CallLog single;
  gePHedronRender(cube, 0, 0, 0);
  EXPECT_EQ(argsOf(single.calls, "lmbind"), (Args{{MATERIAL, 9}}));
}

TEST_F(GePHedronRender, ConcaveStateChangesOnlyWhenItDiffers) {
  // Must be set before the polyhedron is built, so that the L shapes stay whole; the count of four
  // polygons below depends on it.
  decomposeConcave = 0;
  // A square, an L and a square, with shape hints.
  const std::vector<MathVector> v = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 1, 0}};
  gePHedron* ph = gePHedronBeginNew();
  keep(ph);
  gePHedronAddVertices(ph, int32_t(v.size()), v.data());
  // Both shapes share the vertex table. The L turns inward at vertex 3, at 1 1 0; the square skips
  // that part and closes through vertex 6.
  const int32_t square[4] = {0, 1, 2, 6}, ell[6] = {0, 1, 2, 3, 4, 5};
  gePHedronIndexAddPolygon(ph, 4, square, nullptr, nullptr, -1, 0);
  gePHedronIndexAddPolygon(ph, 6, ell, nullptr, nullptr, -1, 1);
  gePHedronIndexAddPolygon(ph, 4, square, nullptr, nullptr, -1, 0);
  gePHedronIndexAddPolygon(ph, 6, ell, nullptr, nullptr, -1, 1);
  gePHedronEndNew(ph);
  ASSERT_EQ(ph->numPolygons, 4);
  ASSERT_EQ(ph->polygons[1]->concave, 1);
  CallLog log;
  gePHedronRender(ph, 0, 0, 0);
  // The mode starts at 0, which suits the first square, so the first call comes with the first L.
  // The last L leaves it at 1, and the fourth call returns it to the default.
  EXPECT_EQ(argsOf(log.calls, "concave"), (Args{{1}, {0}, {1}, {0}})) << "the last restores";
  defaultConcaveMode = 1;
  CallLog other;
  gePHedronRender(ph, 0, 0, 0);
  // With a default of 1 the first square already needs a change, while the last L ends on the
  // default and needs no restoring call. The count is four again, with the values swapped.
  EXPECT_EQ(argsOf(other.calls, "concave"), (Args{{0}, {1}, {0}, {1}}));
}

TEST_F(GePHedronRender, AccuratePentagonFansAroundItsCentre) {
  // At this setting no triangle is split further, so each side of the pentagon gives exactly one
  // mesh of three vertices.
  geRenderSetAccuracy(1000);
  gePHedron* ph = keep(Pentagon(false));
  CallLog log;
  gePHedronRenderAccurate(ph, 0, 0, 0);
  const auto ps = primitivesOf(log.calls);
  ASSERT_EQ(ps.size(), 5u);
  const gePolygon* p = ph->polygons[0];
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(ps[size_t(k)].kind, "tmesh");
    ASSERT_EQ(ps[size_t(k)].vertices.size(), 3u);
    // Adding 4 modulo 5 gives the corner before k, so the first triangle joins corner 4 to corner
    // 0 and the fan closes.
    const MathVector& prev = ph->vertices[p->vertexIdx[(k + 4) % 5]];
    const MathVector& cur = ph->vertices[p->vertexIdx[k]];
    EXPECT_EQ(ps[size_t(k)].vertices[0], (V{prev.x, prev.y, prev.z}));
    EXPECT_EQ(ps[size_t(k)].vertices[1], (V{cur.x, cur.y, cur.z}));
    const V centre = ps[size_t(k)].vertices[2];
    EXPECT_NEAR(centre[0], 0, 1e-5);
    EXPECT_NEAR(centre[1], 0, 1e-5);
    for (const auto& n : ps[size_t(k)].normals) {
      ASSERT_EQ(n.size(), 3u);
      EXPECT_NEAR(std::fabs(n[2]), 1, 1e-2) << "by the fast square root";
    }
  }
  // Normalizing is switched on once for the whole drawing, not for each triangle, and the mode is
  // set to NAUTO afterwards.
  EXPECT_EQ(argsOf(log.calls, "nmode"), (Args{{NNORMALIZE}, {NAUTO}}));
  // Concave (left whole): one polygon with a normal before each vertex.
  decomposeConcave = 0;
  // Built after decomposeConcave is cleared, or the shape could be cut into convex pieces and
  // there would be no concave polygon to draw.
  gePHedron* concaveOne = keep(Pentagon(true));
  ASSERT_EQ(concaveOne->polygons[0]->concave, 1);
  CallLog c;
  gePHedronRenderAccurate(concaveOne, 0, 0, 0);
  const auto cs = primitivesOf(c.calls);
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].kind, "polygon");
  EXPECT_EQ(cs[0].vertices.size(), 5u);
  for (const auto& n : cs[0].normals) EXPECT_EQ(n.size(), 3u);
}

TEST_F(GePHedronRender, AccurateCubeSendsQuadriliterals) {
  geRenderSetAccuracy(1000);
  gePHedron* cube = keep(polyhedra::Cube());
  gePHedronUseShading(cube, 1);
  gePHedronSetNormalUsage(cube, USE_VERTEX_NORMALS);
  CallLog log;
  gePHedronRenderAccurate(cube, 0, 0, 0);
  const auto ps = primitivesOf(log.calls);
  ASSERT_EQ(ps.size(), 6u);
  for (const auto& p : ps) {
    // A face of four corners goes out as one strip, not as a fan round a centre like the pentagon.
    EXPECT_EQ(p.kind, "qstrip");
    EXPECT_EQ(p.vertices.size(), 4u);
    for (const auto& n : p.normals) EXPECT_EQ(n.size(), 3u);
  }
}

TEST_F(GePHedronRender, AccurateWithoutShadingIsPlain) {
  gePHedron* cube = keep(polyhedra::Cube());
  for (int lit = 0; lit < 2; ++lit) {
    CallLog plain;
    gePHedronRender(cube, 1, 0, lit);
    // This log is still in scope while the accurate form draws, so it is stopped first to hold the
    // plain calls alone.
    plain.stop();
    CallLog accurate;
    gePHedronRenderAccurate(cube, 1, 0, lit);
    // Fatal on purpose: the loop below uses the same index in both logs and relies on their being
    // equally long.
    ASSERT_EQ(names(accurate.calls), names(plain.calls));
    for (size_t i = 0; i < plain.calls.size(); ++i) EXPECT_EQ(accurate.calls[i].args, plain.calls[i].args);
  }
}

TEST_F(GePHedronRender, OutlinesAndBoxes) {
  gePHedron* cube = keep(polyhedra::Cube());
  {
    CallLog log;
    gePHedronRenderOutline(cube);
    const auto ps = primitivesOf(log.calls);
    ASSERT_EQ(ps.size(), 6u);
    for (const auto& p : ps) EXPECT_EQ(p.kind, "closedline");
  }
  gePHedronUseDistinctEdges(cube, 1);
  {
    CallLog log;
    gePHedronRenderOutline(cube);
    const auto ps = primitivesOf(log.calls);
    // By polygon, the six closed lines draw each side of the cube twice. With distinct edges the
    // twelve edges are drawn once each, as lines of two points.
    ASSERT_EQ(ps.size(), 12u);
    for (const auto& p : ps) EXPECT_EQ(p.vertices.size(), 2u);
    // Drawing the outline must have brought the edge list up to date.
    EXPECT_EQ(cube->edgesDirty, 0);
  }
  {
    CallLog log;
    gePHedronDisplayBoundingBox(cube);
    const auto ps = primitivesOf(log.calls);
    // The box is two closed loops, at the least and the greatest x, and four lines that join them.
    ASSERT_EQ(ps.size(), 6u);
    EXPECT_EQ(ps[0].kind, "closedline");
    EXPECT_EQ(ps[0].vertices, (std::vector<V>{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}));
    EXPECT_EQ(ps[1].vertices, (std::vector<V>{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}));
    EXPECT_EQ(ps[5].kind, "line");
    EXPECT_EQ(ps[5].vertices, (std::vector<V>{{0, 1, 1}, {1, 1, 1}}));
  }
  // Vertex normals shown: a white line from every outer corner along its normal.
  gePHedronSetNormalUsage(cube, USE_VERTEX_NORMALS);
  // This switch takes no polyhedron and holds for later drawings too, so it is turned off again
  // below.
  gePHedronShowVertexNormals(1);
  {
    CallLog log;
    gePHedronRender(cube, 0, 0, 1);
    const auto ps = primitivesOf(log.calls);
    // The six filled polygons come first, then one line for each corner of each polygon, 6 * 4 =
    // 24. A vertex shared by three faces therefore gets three lines, and index 6 is the first of
    // them. White is set once for the whole group.
    ASSERT_EQ(ps.size(), 6u + 24u);
    EXPECT_EQ(argsOf(log.calls, "cpack"), (Args{{double(0xffffffffu)}}));
    const Primitive& line = ps[6];
    EXPECT_EQ(line.kind, "line");
    ASSERT_EQ(line.vertices.size(), 2u);
    const float length = std::hypot(line.vertices[1][0] - line.vertices[0][0], line.vertices[1][1] - line.vertices[0][1],
                                    line.vertices[1][2] - line.vertices[0][2]);
    // The loose tolerance leaves room for normals that are not exactly of unit length.
    EXPECT_NEAR(length, 1, 1e-2);
  }
  gePHedronShowVertexNormals(0);
  gePHedron* empty = gePHedronBeginNew();
  keep(empty);
  gePHedronEndNew(empty);
  CallLog log;
  // Without vertices there is no box, and the call must send nothing at all, not a box of zero
  // size.
  gePHedronDisplayBoundingBox(empty);
  EXPECT_TRUE(log.calls.empty());
}

}  // namespace
