// Triangle meshes: the strip walker against the tag rules and against a replay of the
// graphics triangle meshes drawn, the three drawings, and the token block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "channels/chIO.h"
#include "render/geTMesh.h"
#include "tests/render/ge_draw_fixture.h"
#include "tests/render/polyhedra.h"

namespace {

using Triangle = std::array<int, 3>;
using Args = std::vector<std::vector<double>>;

// A mesh of vertices (i, 0, 0) with the given tags and triangle count.
geTMesh* MeshOf(const std::vector<int32_t>& tags, int32_t triangles) {
  // The triangle count is taken as given, not derived from the tags, so a test can set it below or
  // above what the strips hold.
  geTMesh* m = geTMeshCreate(int32_t(tags.size()), BASIC_DATA);
  m->numVertices = int32_t(tags.size());
  m->numTriangles = triangles;
  for (size_t i = 0; i < tags.size(); ++i) {
    m->vertexInfo[i] = tags[i];
    // x carries the vertex number, which the helpers and tests read back from positions. y is i *
    // i % 7, or 0, 1, 4, 2, 2 for the first five, which keeps the points off a single line.
    m->vertices[i] = MathVector{float(i), float(i * i % 7), 0};
  }
  return m;
}

// Drops starting corner and winding, so {2, 1, 3} and {1, 3, 2} compare equal; the tests check
// which corners meet, not their orientation.
Triangle sorted(Triangle t) {
  std::sort(t.begin(), t.end());
  return t;
}

std::vector<Triangle> walk(const geTMesh* m) {
  std::vector<Triangle> out;
  // The callback captures nothing, so the output vector reaches it through the user pointer.
  geTMeshWalk(
      m,
      [](const MathVector* a, const MathVector* b, const MathVector* c, void* user) {
        static_cast<std::vector<Triangle>*>(user)->push_back(
            sorted({int(a->x), int(b->x), int(c->x)}));
      },
      &out);
  return out;
}

// The triangles the graphics triangle meshes of the call log make.
std::vector<Triangle> replay(const std::vector<irisgl::GLCall>& calls) {
  // Vertex a is the older of the two held and b the newer. With 0, 1, 2 sent, they are 1 and 2; a
  // swap then makes vertex 3 give {1, 2, 3} and leaves 1 and 3 held, so vertex 4 gives {1, 3, 4}.
  // Without the swap it would give {2, 3, 4}.
  std::vector<Triangle> out;
  int held = 0, a = 0, b = 0;
  for (const auto& c : calls) {
    // Nothing carries over between meshes: the next two vertices refill a and b before a triangle
    // is made.
    if (c.name == "bgntmesh") held = 0;
    else if (c.name == "swaptmesh") std::swap(a, b);
    else if (c.name == "v3f") {
      const int v = int(c.args[0]);
      if (held < 2) {
        (held == 0 ? a : b) = v;
        ++held;
      } else {
        out.push_back(sorted({a, b, v}));
        // a must take the old b before b is overwritten.
        a = b, b = v;
      }
    }
  }
  return out;
}

// A tag belongs to the vertex it stands on: N starts a strip, C continues it, and S swaps the held
// pair before its vertex is added.
constexpr int32_t N = GE_TMESH_NEW, S = GE_TMESH_SWAP, C = GE_TMESH_CONT;

TEST(GeTMesh, StripWalkerFollowsTheTags) {
  geTMesh* swap = MeshOf({N, C, C, S, C}, 3);
  EXPECT_EQ(walk(swap), (std::vector<Triangle>{{0, 1, 2}, {1, 2, 3}, {1, 3, 4}}));
  geTMesh* plain = MeshOf({N, C, C, C, C}, 3);
  EXPECT_EQ(walk(plain), (std::vector<Triangle>{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}));
  // The triangle count ends the walk; the vertices end it too.
  plain->numTriangles = 2;
  EXPECT_EQ(walk(plain).size(), 2u);
  // Five vertices in one strip make at most 5 - 2 = 3 triangles, however large the count.
  plain->numTriangles = 50;
  EXPECT_EQ(walk(plain).size(), 3u);
  geTMeshDispose(swap);
  geTMeshDispose(plain);
}

struct GeTMeshDraw : GeDraw {};

TEST_F(GeTMeshDraw, GraphicsMeshesReplayTheWalk) {
  // Three strips, with swaps: a mesh per "NEW" after the first two vertices, and one.
  geTMesh* m = MeshOf({N, C, C, S, C, N, C, C, C, S, N, C, C}, 13 - 2 * 3);
  CallLog log;
  geTMeshRender(m, 0, 0);
  EXPECT_EQ(log.count("bgntmesh"), 3u);
  EXPECT_EQ(log.count("endtmesh"), 3u);
  EXPECT_EQ(log.count("v3f"), 13u);
  EXPECT_EQ(log.count("n3f"), 0u) << "no shading, no forced normal";
  auto drawn = replay(log.calls), walked = walk(m);
  // Sorting both lists compares the sets of triangles, whatever order they were drawn in.
  std::sort(drawn.begin(), drawn.end());
  std::sort(walked.begin(), walked.end());
  // The strips of 5, 5 and 3 vertices give 3 + 3 + 1 triangles.
  EXPECT_EQ(walked.size(), 7u);
  EXPECT_EQ(drawn, walked);
  geTMeshDispose(m);
}

TEST_F(GeTMeshDraw, MaterialNormalAndTextureGeneration) {
  geTMesh* m = MeshOf({N, C, C, C}, 2);
  m->normal = {0, 0, 1};
  // 0x10005 is 65536 + 5, and lmbind is expected to receive only the 5.
  geTMeshSetMaterial(m, 0x10005);
  geTMeshUseShading(m, 1);
  {
    CallLog log;
    geTMeshRender(m, 1, 0);
    EXPECT_EQ(argsOf(log.calls, "lmbind"), (Args{{MATERIAL, 5}}));
    EXPECT_EQ(log.count("n3f"), 0u) << "the normal is not valid";
    // Generation is switched off again for both coordinates, so it does not leak into later
    // drawing.
    EXPECT_EQ(argsOf(log.calls, "texgen"), (Args{{TX_S, TG_ON}, {TX_T, TG_ON}, {TX_S, TG_OFF}, {TX_T, TG_OFF}}));
  }
  geTMeshAddInfo(m, USE_SINGLE_NORMAL);
  {
    CallLog log;
    geTMeshRender(m, 0, 0);
    // At index 1 the normal has a single call ahead of it, so it is set before the first vertex.
    EXPECT_EQ(log.calls[1].name, "n3f");
    EXPECT_EQ(log.calls[1].args, (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(log.count("texgen"), 0u);
  }
  // Without shading no material is bound, but the last argument still has the normal sent.
  geTMeshUseShading(m, 0);
  {
    CallLog log;
    geTMeshRender(m, 0, 1);
    EXPECT_EQ(log.count("lmbind"), 0u);
    EXPECT_GT(log.count("n3f"), 0u) << "forced";
  }
  // Nothing to draw: only the material.
  geTMeshUseShading(m, 1);
  m->numTriangles = 0;
  CallLog log;
  geTMeshRender(m, 1, 1);
  EXPECT_EQ(log.calls.size(), 1u);
  geTMeshRender(nullptr, 1, 1);
  geTMeshDispose(m);
}

TEST_F(GeTMeshDraw, AccurateDrawingSendsTheWalkedTriangles) {
  geTMesh* m = MeshOf({N, C, C, S, C}, 3);
  m->normal = {0, 0, 1};
  {
    // Without shading: the plain drawing.
    CallLog plain;
    geTMeshRender(m, 0, 1);
    // Stopped before the second log opens, so the two counts cover one drawing each.
    plain.stop();
    CallLog log;
    geTMeshRenderAccurate(m, 0, 1);
    EXPECT_EQ(log.calls.size(), plain.calls.size());
    // The nmode pair marks geRenderInit and geRenderExit, so its absence shows that the
    // subdividing path was not entered.
    EXPECT_EQ(log.count("nmode"), 0u);
  }
  geTMeshUseShading(m, 1);
  // Far longer than any edge here, so nothing is split and each walked triangle arrives as one
  // primitive.
  geRenderSetAccuracy(1000);
  CallLog log;
  geTMeshRenderAccurate(m, 1, 0);
  EXPECT_EQ(argsOf(log.calls, "nmode"), (Args{{NNORMALIZE}, {NAUTO}}));
  EXPECT_EQ(log.count("lmbind"), 1u);
  EXPECT_EQ(log.count("texgen"), 4u);
  const auto ps = primitivesOf(log.calls);
  ASSERT_EQ(ps.size(), 3u);
  std::vector<Triangle> drawn;
  for (const auto& p : ps) {
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_EQ(p.normals[0], (std::vector<float>{0, 0, 1}));
    // Texture coordinates come from texgen, so none are sent with the vertices.
    EXPECT_TRUE(p.uvs[0].empty());
    drawn.push_back(sorted({int(p.vertices[0][0]), int(p.vertices[1][0]), int(p.vertices[2][0])}));
  }
  // Compared without sorting: the triangles must also come in the walk's order.
  EXPECT_EQ(drawn, walk(m));
  geTMeshDispose(m);
}

TEST_F(GeTMeshDraw, OutlineOfAFan) {
  // A fan of 3 triangles around vertex 1, as swaps make it.
  geTMesh* m = MeshOf({N, C, C, S, C, S, C}, 3);
  CallLog log;
  geTMeshRenderOutline(m);
  const auto ps = primitivesOf(log.calls);
  ASSERT_EQ(ps.size(), 3u);
  for (const auto& p : ps) {
    EXPECT_EQ(p.kind, "closedline");
    EXPECT_EQ(p.vertices.size(), 3u);
  }
  EXPECT_EQ(log.count("n3f") + log.count("t2f"), 0u);
  geTMeshDispose(m);
}

std::string Write(const geTMesh* m) {
  // The indent level is shared state, and the exact text comparison needs lines without leading
  // blanks.
  ChSetIndentLevel(0);
  return polyhedra::Written([&](FILE* f) { geTMeshWrite(f, m); });
}

// The reader starts after "TriangleMesh".
geTMesh* Read(const std::string& text) {
  // The keyword and its newline are 13 characters. Text without them passes unchanged, so blocks
  // written by hand can start at NumTriangles.
  polyhedra::TextFile file(text.rfind("TriangleMesh\n", 0) == 0 ? text.substr(13) : text);
  return geTMeshRead(file.get());
}

TEST(GeTMeshFile, RoundTrip) {
  geTMesh* m = MeshOf({N, C, C, S, C, N, C, C}, 4);
  // Fractions and a negative that binary floats hold exactly, so the comparison after reading can
  // be exact.
  m->vertices[3] = {0.5f, -1.25f, 3};
  geTMeshSetMaterial(m, 12);
  geTMeshAddInfo(m, USE_SINGLE_NORMAL);
  const std::string text = Write(m);
  EXPECT_EQ(text.rfind("TriangleMesh\nNumTriangles 4\nNumVertices 8\nVertexInfo BASIC_DATA\nMaterial 12\n"
                       "Vertices\nNEW\n0 0 0\nCONT\n",
                       0),
            0u)
      << text;
  geTMesh* back = Read(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numTriangles, 4);
  EXPECT_EQ(back->numVertices, 8);
  EXPECT_EQ(back->material, 12);
  // The single-normal bit added above is not carried by the file.
  EXPECT_EQ(back->info, BASIC_DATA);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(back->vertexInfo[i], m->vertexInfo[i]);
    EXPECT_EQ(back->vertices[i].x, m->vertices[i].x);
    EXPECT_EQ(back->vertices[i].y, m->vertices[i].y);
    EXPECT_EQ(back->vertices[i].z, m->vertices[i].z);
  }
  // Cut short anywhere, or a keyword out of order: null, nothing left allocated.
  for (size_t n = 13; n + 1 < text.size(); ++n) EXPECT_EQ(Read(text.substr(0, n)), nullptr) << n;
  std::string swapped = text;
  swapped.replace(swapped.find("Material 12\n"), 12, "");
  swapped.insert(swapped.find("NumVertices"), "Material 12\n");
  EXPECT_EQ(Read(swapped), nullptr);
  std::string badTag = text;
  badTag.replace(badTag.find("CONT"), 4, "KEEP");
  EXPECT_EQ(Read(badTag), nullptr);
  geTMeshDispose(back);
  // No triangles: nothing written, and a block of none reads as null.
  m->numTriangles = 0;
  EXPECT_EQ(Write(m), "");
  // Complete apart from its count, so the zero alone makes it null.
  EXPECT_EQ(Read("NumTriangles 0\nNumVertices 3\nVertexInfo BASIC_DATA\nMaterial 0\nVertices\n"
                 "NEW\n0 0 0\nCONT\n1 0 0\nCONT\n0 1 0\n"),
            nullptr);
  EXPECT_EQ(Read("NumTriangles 1\nNumVertices -3\n"), nullptr);
  geTMeshDispose(m);
}

}  // namespace
