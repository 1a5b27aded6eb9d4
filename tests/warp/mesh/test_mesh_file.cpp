#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/warp/mesh/mesh_fixture.h"
#include "tests/warp/mesh/mesh_invariants.h"
#include "tests/warp/mesh/mesh_rings.h"
#include "tests/warp/mesh/mesh_test.h"
#include "warp/mesh/mesh.h"
#include "warp/mesh/mesh_file.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"

namespace {

using meshfix::Reported;

class MeshFileTest : public meshfix::MeshTest {};

// The file the writer gives, with its date line masked.
std::string Saved(MeshMesh* mesh) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  MeshSaveMesh(mesh, f);
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  const size_t at = out.find("CreationDate    ");
  if (at != std::string::npos) {
    const size_t from = at + 16, end = out.find('\n', from);
    out.replace(from, end - from, "<date>");
  }
  return out;
}

MeshMesh* Read(const std::string& text) {
  std::string copy = text.empty() ? std::string(" ") : text;
  FILE* f = fmemopen(copy.data(), text.size(), "r");
  if (f == nullptr) return nullptr;  // an empty text: nothing to read
  MeshMesh* mesh = MeshRetrieveMesh(f);
  std::fclose(f);
  return mesh;
}

std::string Golden(const char* name) {
  std::ifstream in(std::string(ZELKO_SOURCE_DIR) + "/tests/warp/mesh/data/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The one-patch mesh: the library's first patch on a plain square, its handles left as made.
MeshMesh* OnePatch() {
  MeshMesh* mesh = MeshCreateMesh();
  const float c[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  meshfix::NewPatch(mesh, c);
  return mesh;
}

// A tiled 3 x 2 quilt with two global keys of each kind, one key moved, and its middle bottom
// patch split across (two parametric vertices, a parent patch and its children).
MeshMesh* KeyedQuilt() {
  MeshMesh* mesh = MeshCreateMesh();
  meshfix::Quilt(mesh, 3, 2);
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 0);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 0);
  auto* v = static_cast<MeshVertex*>(MeshFindByIndex(mesh, MESH_VERTEX, 2));
  v->Point[0] = 1.25f, v->Point[1] = -0.5f, v->Point[2] = 3;
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 1);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 1);
  auto* p = static_cast<MeshPatch*>(MeshFindByIndex(mesh, MESH_PATCH, 2));
  MeshSpline* l = meshfix::SideSplines(p, VL).front();
  MeshSpline* r = meshfix::SideSplines(p, VR).front();
  EXPECT_EQ(MeshSplitPatch(p, l, 0.25f, r, 0.5f), 0);
  MeshSetColor(mesh, MESH_SPLINE, 0x1234abcd, 0xff);
  MeshSetSplineDrawing(mesh, 7);
  return mesh;
}

// What the reader derives rather than reads: slots, opposites, tags, ranges and resolved links.
std::vector<float> Derived(MeshMesh* mesh) {
  auto ix = [](const MeshElement* e) { return e != nullptr ? float(e->index) : -9.f; };
  std::vector<float> out;
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    for (MeshSpline* s : v->spline) out.push_back(ix(s));
  }
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    auto* t = static_cast<MeshTangent*>(e);
    out.insert(out.end(), {ix(t->opposite), ix(t->Vertex), ix(t->opp_vtx), float(t->dtag)});
  }
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next) {
    auto* s = static_cast<MeshSpline*>(e);
    out.insert(out.end(), {float(s->stag), s->gmin, s->gmax});
  }
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next) {
    auto* p = static_cast<MeshPatch*>(e);
    for (MeshEdge* edge : p->edge) out.push_back(ix(edge));
    for (float m : p->InverseMap) out.push_back(m);
  }
  return out;
}

// ---- The writer ----

TEST_F(MeshFileTest, WriterGoldens) {
  struct Case {
    const char* name;
    MeshMesh* (*make)();
  } cases[] = {
      {"empty.mesh", [] { return MeshCreateMesh(); }},
      {"one_patch.mesh", OnePatch},
      {"quilt.mesh", KeyedQuilt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshMesh* mesh = c.make();
    const std::string golden = Golden(c.name);
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Saved(mesh), golden);
  }
}

// The empty mesh written out by hand: blank lines, the header, tabs and space pairs, "0x".
TEST_F(MeshFileTest, EmptyMeshLayoutByHand) {
  MeshMesh* mesh = MeshCreateMesh();
  std::string want =
      "\nModule    Morf\nProgram    zelko\nVersion    4.0.2\nCreationDate    <date>\n\n\n\n"
      "Mesh    1\n";
  const char* counts[] = {"NumPatches", "NumEdges", "NumSplines", "NumVertices", "NumTangents",
                          "NumGlobalVertexKeys", "NumGlobalTangentKeys"};
  for (const char* k : counts) want += std::string("  ") + k + "    0\n";
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "  SplineStep    %d\n  PatchStepS    %d\n  PatchStepT    %d\n"
                "  PatchColor    0x%x\n  PatchPickColor    0x%x\n  SplineColor    0x%x\n"
                "  SplinePickColor    0x%x\n  SplineInteriorColor    0x%x\n"
                "  VertexColor    0x%x\n  VertexPickColor    0x%x\n  TangentColor    0x%x\n"
                "  TangentPickColor    0x%x\n  DrawPointHeight    %f\n  DrawPointWidth    %f\n",
                mesh->SplineStep, mesh->PatchStepS, mesh->PatchStepT, mesh->PatchColor,
                mesh->PatchPickColor, mesh->SplineColor, mesh->SplinePickColor,
                mesh->SplineInteriorColor, mesh->VertexColor, mesh->VertexPickColor,
                mesh->TangentColor, mesh->TangentPickColor, double(mesh->DrawPointHeight),
                double(mesh->DrawPointWidth));
  want += buf;
  for (const char* list : {"TangentList", "VertexList", "SplineList", "EdgeList", "PatchList"})
    want += std::string("\n\n\n") + list + "    0\n";
  EXPECT_EQ(Saved(mesh), want);
}

TEST_F(MeshFileTest, FloatsAreWrittenInTheCFormWhateverTheLocale) {
  MeshMesh* mesh = KeyedQuilt();
  const std::string before = Saved(mesh);
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const std::string during = Saved(mesh);
  MeshMesh* back = Read(during);
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(during, before);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Saved(back).substr(before.find("  NumPatches")), before.substr(before.find("  NumPatches")));
}

// ---- Round trips ----

TEST_F(MeshFileTest, SaveReadSaveKeepsEverything) {
  for (MeshMesh* (*make)() : {+[] { return MeshCreateMesh(); }, OnePatch, KeyedQuilt}) {
    MeshMesh* mesh = make();
    const std::string first = Saved(mesh);
    const int32_t meshes = MeshList.Count;
    MeshMesh* back = Read(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->index, meshes + 1);
    EXPECT_EQ(MeshList.Count, meshes + 1);
    EXPECT_EQ(meshfix::MeshFault(back), "");
    std::string second = Saved(back);
    // Only the mesh number differs: the new mesh takes the program's next one.
    const std::string number = "Mesh    " + std::to_string(back->index) + "\n";
    second.replace(second.find(number), number.size(), "Mesh    " + std::to_string(mesh->index) + "\n");
    EXPECT_EQ(second, first);
    EXPECT_EQ(Derived(back), Derived(mesh));
    EXPECT_EQ(back->NumGlobalVertexKeys, mesh->NumGlobalVertexKeys);
    EXPECT_EQ(back->SplineStep, mesh->SplineStep);
    EXPECT_EQ(back->Fused, 0u);
    EXPECT_EQ(back->circular, nullptr);
  }
}

}  // namespace
