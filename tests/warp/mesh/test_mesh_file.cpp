/*
 * Saves meshes to text and reads them back, comparing the text with stored goldens, the rebuilt
 * links with the original's, and the parents' grids with each other. Small builders make the
 * meshes, Saved and Read move them through memory streams, and Edited damages a golden in one
 * chosen place. The damaged texts either still read, with a stated result, or fail with a stated
 * message and leave the global MeshList as it was. Mesh numbers come from that list, so the order
 * in which a test makes its meshes shows in the text.
 */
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
#include "warp/mesh/mesh_grid.h"
#include "warp/mesh/mesh_keys.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/mesh/mesh_subdivide.h"
#include "warp/mesh/mesh_topology.h"

namespace {

using meshfix::Reported;

// Adds nothing to the base fixture; it only gives these tests their own suite name.
class MeshFileTest : public meshfix::MeshTest {};

// The file the writer gives, with its date line masked.
std::string Saved(MeshMesh* mesh) {
  char* text = nullptr;
  size_t size = 0;
  // The stream allocates the buffer. text and size are valid only after the stream is closed, so
  // the string is made after fclose, and the buffer is then released with free.
  FILE* f = open_memstream(&text, &size);
  MeshSaveMesh(mesh, f);
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  const size_t at = out.find("CreationDate    ");
  if (at != std::string::npos) {
    // The key is 12 letters and 4 spaces, 16 characters in all; what follows up to the line's end
    // differs from run to run.
    const size_t from = at + 16, end = out.find('\n', from);
    out.replace(from, end - from, "<date>");
  }
  return out;
}

MeshMesh* Read(const std::string& text) {
  // fmemopen gets a writable buffer of its own, with one character in it even when the text is
  // empty; the length passed on is still the real one. A null result can mean that the stream did
  // not open or that the reader refused the text.
  std::string copy = text.empty() ? std::string(" ") : text;
  FILE* f = fmemopen(copy.data(), text.size(), "r");
  if (f == nullptr) return nullptr;  // an empty text: nothing to read
  MeshMesh* mesh = MeshRetrieveMesh(f);
  std::fclose(f);
  return mesh;
}

// A golden that cannot be opened comes back as an empty string rather than an error, so a caller
// has to notice that itself.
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
  // The first key of each kind records the quilt as it was built. Vertex 2 is moved before the
  // second pair is inserted, so its two keys differ.
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 0);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 0);
  auto* v = static_cast<MeshVertex*>(MeshFindByIndex(mesh, MESH_VERTEX, 2));
  // The point is written directly instead of through the editing calls, so no handle is moved
  // along with it.
  v->Point[0] = 1.25f, v->Point[1] = -0.5f, v->Point[2] = 3;
  MeshInsertKeyBeforeGlobal(mesh, MESH_VERTEX, 1);
  MeshInsertKeyBeforeGlobal(mesh, MESH_TANGENT, 1);
  auto* p = static_cast<MeshPatch*>(MeshFindByIndex(mesh, MESH_PATCH, 2));
  MeshSpline* l = meshfix::SideSplines(p, VL).front();
  MeshSpline* r = meshfix::SideSplines(p, VR).front();
  // The cut starts at a quarter of the left side and ends at half of the right, so the two
  // children differ in shape and a mix-up of their sides or ranges would show.
  EXPECT_EQ(MeshSplitPatch(p, l, 0.25f, r, 0.5f), 0);
  MeshSetColor(mesh, MESH_SPLINE, 0x1234abcd, 0xff);
  // 7 differs from the default of 10, so a reader that dropped the line and kept the default would
  // be caught.
  MeshSetSplineDrawing(mesh, 7);
  return mesh;
}

// One patch split across at half height, then a side split of its lower child: the lower left
// side part split at its middle (a vertex that is no patch's corner).
MeshMesh* SplitSide() {
  MeshMesh* mesh = OnePatch();
  auto* p = static_cast<MeshPatch*>(mesh->patches.Head);
  MeshSpline* l = meshfix::SideSplines(p, VL).front();
  MeshSpline* r = meshfix::SideSplines(p, VR).front();
  EXPECT_EQ(MeshSplitPatch(p, l, 0.5f, r, 0.5f), 0);
  // The side is asked for again because the first split divided it: front() is now its lower half,
  // no longer the whole spline.
  EXPECT_EQ(MeshSplitSpline(meshfix::SideSplines(p, VL).front(), 0.5f), 0);
  return mesh;
}

// Two patches side by side, the right one split across at half height and the left one then
// split from half its height to the vertex that first split made on their shared side. Both
// halves of that side are then sub-edges of both parents' children: the shared edge is retired
// and neither parent has a live edge on that side.
MeshMesh* SharedSideSplitFromBoth() {
  MeshMesh* mesh = MeshCreateMesh();
  meshfix::Quilt(mesh, 2, 1);
  MeshPatch* left = meshfix::PatchNumber(mesh, 1);
  MeshPatch* right = meshfix::PatchNumber(mesh, 2);
  // The right patch goes first: its split puts a vertex halfway up the shared side, and the left
  // patch's cut can then end on that vertex.
  EXPECT_EQ(MeshSplitPatch(right, meshfix::SideSplines(right, VL).front(), 0.5f,
                           meshfix::SideSplines(right, VR).front(), 0.5f),
            0);
  // The shared side is already in two halves and front() is the lower one, so parameter 1.0 is its
  // upper end, the vertex at half height. The cut ends there without dividing the side once more.
  EXPECT_EQ(MeshSplitPatch(left, meshfix::SideSplines(left, VL).front(), 0.5f,
                           meshfix::SideSplines(left, VR).front(), 1.0f),
            0);
  return mesh;
}

// What the reader derives rather than reads: slots, opposites, tags, ranges and resolved links.
std::vector<float> Derived(MeshMesh* mesh) {
  // Elements are compared by index, since the two meshes hold different pointers. -9 stands for no
  // element and cannot be confused with the -1 that the file uses.
  auto ix = [](const MeshElement* e) { return e != nullptr ? float(e->index) : -9.f; };
  std::vector<float> out;
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    for (MeshSpline* s : v->spline) out.push_back(ix(s));
  }
  for (MeshElement* e = mesh->tangents.Head; e != nullptr; e = e->next) {
    auto* t = static_cast<MeshTangent*>(e);
    // The opposite handle, the handle's own vertex and opp_vtx are all links, so an error in any
    // one of them shows as a different index.
    out.insert(out.end(), {ix(t->opposite), ix(t->Vertex), ix(t->opp_vtx), float(t->dtag)});
  }
  for (MeshElement* e = mesh->splines.Head; e != nullptr; e = e->next) {
    auto* s = static_cast<MeshSpline*>(e);
    out.insert(out.end(), {float(s->stag), s->gmin, s->gmax});
  }
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next) {
    auto* p = static_cast<MeshPatch*>(e);
    // A parent's side whose edge was retired reads as no edge.
    for (MeshEdge* edge : p->edge) out.push_back(meshfix::Live(edge) ? ix(edge) : -9.f);
    for (float m : p->InverseMap) out.push_back(m);
  }
  return out;
}

// The parents' grids, drawn from their children's sides by the splines' ranges.
std::vector<float> ParentGrids(MeshMesh* mesh) {
  std::vector<float> out;
  for (MeshElement* e = mesh->patches.Head; e != nullptr; e = e->next) {
    auto* p = static_cast<MeshPatch*>(e);
    if (!p->ParentPatchFlag) continue;
    // The patch is marked modified so that its grid is built anew here instead of being taken from
    // an earlier build.
    p->Fmodified = 1;
    MeshDecimatePatch(p);
    // A grid is PatchStepS * PatchStepT points of three floats each. A parent without a grid adds
    // nothing, which the callers' size checks would reveal.
    if (p->p_vertices != nullptr)
      out.insert(out.end(), p->p_vertices, p->p_vertices + 3 * mesh->PatchStepS * mesh->PatchStepT);
  }
  return out;
}

// ---- The writer ----

TEST_F(MeshFileTest, WriterGoldens) {
  // The order of the cases matters: the meshes stay in the list, so the empty mesh takes number 1
  // and the one-patch mesh number 2, as their goldens say.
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
    // Stops at a missing golden with a clear failure instead of comparing the output with an empty
    // string.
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
  // Each of these counts is 0 in an empty mesh. The settings that follow are taken from the mesh
  // itself, so a changed default does not break this test.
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
  // Copied into a string because the storage behind setlocale's result may be overwritten by the
  // next call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale unchanged, so skipping here needs no cleanup. German
  // writes a decimal comma, which would turn 0.5 into 0,5.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const std::string during = Saved(mesh);
  MeshMesh* back = Read(during);
  // Restored before the checks, so that a failing assertion cannot leave the German locale to the
  // tests that follow.
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(during, before);
  ASSERT_NE(back, nullptr);
  // The copy has its own mesh number, so the texts are compared from the first line after it. One
  // offset serves both because the two numbers, 1 and 2, are equally long.
  EXPECT_EQ(Saved(back).substr(before.find("  NumPatches")), before.substr(before.find("  NumPatches")));
}

// ---- Round trips ----

TEST_F(MeshFileTest, SaveReadSaveKeepsEverything) {
  // The plus sign turns the lambda into a plain function pointer, so that all the entries of the
  // list have the same type.
  for (MeshMesh* (*make)() :
       {+[] { return MeshCreateMesh(); }, OnePatch, KeyedQuilt, SplitSide, SharedSideSplitFromBoth}) {
    MeshMesh* mesh = make();
    const std::string first = Saved(mesh);
    // Counted after the original is made and before the read, so the copy's number must be exactly
    // one higher.
    const int32_t meshes = MeshList.Count;
    MeshMesh* back = Read(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->index, meshes + 1);
    EXPECT_EQ(MeshList.Count, meshes + 1);
    EXPECT_EQ(meshfix::MeshFault(back), "");
    std::string second = Saved(back);
    // Only the mesh number differs: the new mesh takes the program's next one.
    const std::string number = "Mesh    " + std::to_string(back->index) + "\n";
    // replace copes with numbers of different length: from an empty list, the fifth original is
    // mesh 9 and its copy mesh 10.
    second.replace(second.find(number), number.size(), "Mesh    " + std::to_string(mesh->index) + "\n");
    EXPECT_EQ(second, first);
    // Equal text is not enough, because the links that the reader works out for itself are not
    // written; they are compared separately.
    EXPECT_EQ(Derived(back), Derived(mesh));
    // The text rounds the points: the grids agree to its precision.
    const std::vector<float> grid = ParentGrids(mesh), gridBack = ParentGrids(back);
    // Checked first, since the loop below indexes both vectors by the size of one.
    ASSERT_EQ(gridBack.size(), grid.size());
    for (size_t i = 0; i < grid.size(); ++i) ASSERT_NEAR(gridBack[i], grid[i], 1e-3) << "at " << i;
    EXPECT_EQ(back->NumGlobalVertexKeys, mesh->NumGlobalVertexKeys);
    EXPECT_EQ(back->SplineStep, mesh->SplineStep);
    EXPECT_EQ(back->Fused, 0u);
    EXPECT_EQ(back->circular, nullptr);
  }
}

TEST_F(MeshFileTest, AParentWithNoLiveEdgeOnASideReadsBackWithThatSideEmpty) {
  MeshMesh* mesh = SharedSideSplitFromBoth();
  MeshPatch* left = meshfix::PatchNumber(mesh, 1);
  MeshPatch* right = meshfix::PatchNumber(mesh, 2);
  ASSERT_TRUE(left->ParentPatchFlag && right->ParentPatchFlag);
  MeshEdge* shared = left->edge[VR];
  // In memory both parents still point to the retired edge. The file cannot express that, so after
  // reading the same side has no edge at all.
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(right->edge[VL], shared);
  EXPECT_FALSE(meshfix::Live(shared));
  ASSERT_EQ(meshfix::MeshFault(mesh), "");

  MeshMesh* back = nullptr;
  // The empty side must also be accepted without a message.
  EXPECT_EQ(Reported([&] { back = Read(Saved(mesh)); }), "");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(meshfix::MeshFault(back), "");
  MeshPatch* leftBack = meshfix::PatchNumber(back, 1);
  MeshPatch* rightBack = meshfix::PatchNumber(back, 2);
  ASSERT_NE(leftBack, nullptr);
  ASSERT_NE(rightBack, nullptr);
  EXPECT_TRUE(leftBack->ParentPatchFlag && rightBack->ParentPatchFlag);
  for (int32_t side : {VL, VR, HD, HU}) {
    SCOPED_TRACE(side);
    // Exactly one side of each parent may be empty, the shared one; an edge lost on another side
    // fails here too.
    EXPECT_EQ(leftBack->edge[side] == nullptr, side == VR);
    EXPECT_EQ(rightBack->edge[side] == nullptr, side == VL);
  }
}

// ---- Outside input ----

// The text with the first `from` after `anchor` replaced by `to`; the test fails when the text
// has no such place, so that no case passes by missing its edit.
std::string Edited(std::string text, const std::string& anchor, const std::string& from,
                   const std::string& to) {
  // An empty anchor matches at 0 and so searches the whole text. The search starts at the anchor
  // itself, so from may be part of it.
  const size_t a = text.find(anchor);
  const size_t at = a == std::string::npos ? a : text.find(from, a);
  // This does not stop the test: the text is returned unedited and the case goes on, already
  // marked as failed.
  EXPECT_NE(at, std::string::npos) << anchor << " / " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// MeshList's state, to show that a failed read leaves nothing behind.
std::vector<const void*> ListState() {
  // DeletedHead is included so that a half-read mesh moved to the deleted list would be noticed as
  // well. The count is stored as a pointer only to fit in the same vector.
  return {MeshList.Head, MeshList.Tail, MeshList.DeletedHead,
          reinterpret_cast<const void*>(intptr_t(MeshList.Count))};
}

std::vector<float> KeyXs(const MeshKey* k) {
  std::vector<float> out;
  for (; k != nullptr; k = k->next) out.push_back(k->Point[0]);
  return out;
}

// The cast is not checked, so T has to be the type that belongs to kind.
template <class T>
T* Element(MeshMesh* mesh, int32_t kind, int32_t index) {
  return static_cast<T*>(MeshFindByIndex(mesh, kind, index));
}

// The one-patch text with its bottom edge written from the other end, so that no edge joins
// the patch's lower corners in the patch's direction.
std::string BottomEdgeReversed(const std::string& golden) {
  // Edge 3 joins vertices 1 and 2, the bottom of the square. Its ends are swapped while the patch
  // still lists its corners in the old order.
  return Edited(golden, "\tEdge    3\n", "BgnVertex    1\n\t  EndVertex    2",
                "BgnVertex    2\n\t  EndVertex    1");
}

// Changes the first patch after the PatchList heading, which is the only one in the one-patch
// text.
std::string AsParent(const std::string& text) {
  return Edited(text, "PatchList", "ParentPatchFlag    0", "ParentPatchFlag    1");
}

TEST_F(MeshFileTest, DamagedTextsThatStillRead) {
  const std::string golden = Golden("one_patch.mesh");
  // Each key has a position and a point, and the x values 1, 2, 3 follow the order in the file, so
  // KeyXs shows where each key ended up.
  const std::string keys3 = "KeyList    3\n\t    Key    0\n\t      Point    1  0\n\t    Key    1\n"
                            "\t      Point    2  0\n\t    Key    2\n\t      Point    3  0\n";
  // An empty reported string means that the read must stay silent. check then looks at the mesh
  // that came out.
  struct Case {
    const char* what;
    std::string text;
    std::string reported;
    std::function<void(MeshMesh*)> check;
  } cases[] = {
      {"unknown lines between expected ones",
       Edited(golden, "NumTangents", "\n", "\n# a comment\nBogus    7\n\tTangentListing    3\n"),
       "", [](MeshMesh* m) { EXPECT_EQ(m->tangents.Count, 8); }},
      {"a tangent -1 leaves the slot empty and its spline in no slot",
       Edited(golden, "Vertex    1\n", "RightTangent    5", "RightTangent    -1"), "",
       [](MeshMesh* m) {
         // Tangents 5 and 6 are the two ends of the bottom spline. With 5 taken out of its slot,
         // vertex 1 cannot claim the spline, vertex 2 loses it on its left, and 6 has no opposite.
         auto* v = Element<MeshVertex>(m, MESH_VERTEX, 1);
         EXPECT_EQ(v->RightTangent, nullptr);
         EXPECT_EQ(v->spline[PR], nullptr);
         EXPECT_EQ(Element<MeshVertex>(m, MESH_VERTEX, 2)->spline[PL], nullptr);
         EXPECT_EQ(Element<MeshTangent>(m, MESH_TANGENT, 6)->opposite, nullptr);
       }},
      {"a vertex's missing tangent reports and goes on",
       Edited(golden, "Vertex    2\n", "UpTangent    3", "UpTangent    99"),
       "Can not find tangent read.\n",
       [](MeshMesh* m) { EXPECT_EQ(Element<MeshVertex>(m, MESH_VERTEX, 2)->UpTangent, nullptr); }},
      {"key positions 0, 1, 2 rebuild in order",
       Edited(golden, "Tangent    1\n", "KeyList    0\n", keys3), "",
       [](MeshMesh* m) {
         EXPECT_EQ(KeyXs(Element<MeshTangent>(m, MESH_TANGENT, 1)->KeyList),
                   (std::vector<float>{1, 2, 3}));
       }},
      {"positions 0, 0 insert at the front and a position beyond the end appends",
       Edited(Edited(Edited(golden, "Tangent    1\n", "KeyList    0\n", keys3), "Tangent    1\n",
                     "Key    1", "Key    0"),
              "Tangent    1\n", "Key    2", "Key    9"),
       "",
       [](MeshMesh* m) {
         // Key 1 goes in first, key 2 at position 0 pushes it back to give 2, 1, and key 3 asks
         // for position 9 of a list of two and lands at the end.
         EXPECT_EQ(KeyXs(Element<MeshTangent>(m, MESH_TANGENT, 1)->KeyList),
                   (std::vector<float>{2, 1, 3}));
       }},
      {"a colour without 0x is hexadecimal",
       Edited(golden, "", "PatchColor    0xff00bb33", "PatchColor    12ab"), "",
       [](MeshMesh* m) { EXPECT_EQ(m->PatchColor, 0x12abu); }},
      {"a spline whose tangents are swapped is linked to no vertex slot",
       Edited(Edited(golden, "Spline    1\n", "BgnTangent    1", "BgnTangent    2"),
              "Spline    1\n", "EndTangent    2", "EndTangent    1"),
       "",
       [](MeshMesh* m) {
         // The spline keeps the tangents as the text gives them, but neither end fits its vertex
         // any more, so the up slot of vertex 1 and the down slot of vertex 4 stay empty.
         auto* s = Element<MeshSpline>(m, MESH_SPLINE, 1);
         EXPECT_EQ(s->BgnTangent, Element<MeshTangent>(m, MESH_TANGENT, 2));
         EXPECT_EQ(Element<MeshVertex>(m, MESH_VERTEX, 1)->spline[PU], nullptr);
         EXPECT_EQ(Element<MeshVertex>(m, MESH_VERTEX, 4)->spline[PD], nullptr);
       }},
      {"a parent patch whose side no edge joins keeps that side empty",
       AsParent(BottomEdgeReversed(golden)), "",
       [](MeshMesh* m) {
         auto* p = Element<MeshPatch>(m, MESH_PATCH, 1);
         for (int32_t side : {VL, VR, HD, HU}) EXPECT_EQ(p->edge[side] == nullptr, side == HD);
         // Building the grids has to cope with the missing bottom edge; a cleared Fmodified shows
         // that the patch was dealt with.
         MeshDecimateAllPatches(m);
         EXPECT_EQ(p->Fmodified, 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshMesh* mesh = nullptr;
    EXPECT_EQ(Reported([&] { mesh = Read(c.text); }), c.reported);
    ASSERT_NE(mesh, nullptr);
    c.check(mesh);
    // Empties the list, so each case starts from the same state.
    meshfix::FreeAllMeshes();
  }
}

TEST_F(MeshFileTest, DamagedTextsFailWithTheirMessageAndLeaveNoMesh) {
  const std::string golden = Golden("one_patch.mesh");
  std::string noStep = golden;
  // 19 is the length of the whole line: 2 spaces, 10 letters, 4 spaces, 2 digits and the line end.
  // The reader then misses an expected line, a failure that carries no message.
  noStep.erase(noStep.find("  SplineStep    10\n"), 19);
  // For the count of 10^9 splines both the header and the list are edited. The two agree, so the
  // failure cannot come from comparing them.
  struct Case {
    const char* what;
    std::string text;
    const char* reported;
  } cases[] = {
      {"list count above the header's", Edited(golden, "", "TangentList    8", "TangentList    9"),
       "List of tangents does not match number of tangents given.\n"},
      {"indices out of order", Edited(golden, "", "\tTangent    2\n", "\tTangent    3\n"),
       "Tangent Index read and index created do not match.\n"},
      {"a spline's missing tangent", Edited(golden, "Spline    2\n", "EndTangent    4", "EndTangent    0"),
       "Can not find tangent read.\n"},
      {"a spline's missing vertex", Edited(golden, "Spline    2\n", "EndVertex    3", "EndVertex    5"),
       "Can not find vertex read.\n"},
      {"an edge's missing spline", Edited(golden, "EdgeList", "\t    Spline    1", "\t    Spline    -4"),
       "Can not find spline read.\n"},
      {"a patch's missing vertex", Edited(golden, "PatchList", "Vertex    3", "Vertex    2147483647"),
       "Can not find vertex read.\n"},
      {"a patch side no edge joins (its edge written from the other end)",
       BottomEdgeReversed(golden), "Can not find edge read.\n"},
      {"a side no edge joins of a patch flagged both parent and child",
       Edited(AsParent(BottomEdgeReversed(golden)), "PatchList", "ChildPatchFlag    0",
              "ChildPatchFlag    1\n\t  ParentPatch    1"),
       "Can not find edge read.\n"},
      {"a spline side facing a parent's empty side that names no edge (a split would take it)",
       Edited(AsParent(BottomEdgeReversed(golden)), "Spline    3\n", "Edge    3", "Edge    -1"),
       "Can not find edge read.\n"},
      {"a duplicate grid vertex", Edited(golden, "Vertex    2\n", "GridIndex    10001  10000", "GridIndex    10000  10000"),
       "Vertex Index read and index created do not match.\n"},
      {"a patch its own parent", Edited(Edited(golden, "PatchList", "ChildPatchFlag    0", "ChildPatchFlag    1\n\t  ParentPatch    1"), "", "", ""),
       "Can not find patch read.\n"},
      {"count -1", Edited(golden, "", "NumTangents    8", "NumTangents    -1"),
       "List of tangents does not match number of tangents given.\n"},
      {"count 10^9", Edited(Edited(golden, "", "NumSplines    4", "NumSplines    1000000000"), "",
                            "SplineList    4", "SplineList    1000000000"),
       "List of splines does not match number of splines given.\n"},
      {"key count 10^9", Edited(golden, "Tangent    3\n", "KeyList    0", "KeyList    1000000000"),
       "Number of keys out of range.\n"},
      {"link count -1", Edited(golden, "EdgeList", "SplineList    1", "SplineList    -1"),
       "List of edges does not match number of edges given.\n"},
      {"spline step 0", Edited(golden, "", "SplineStep    10", "SplineStep    0"), "Mesh steps out of range.\n"},
      {"patch step 1", Edited(golden, "", "PatchStepT    11", "PatchStepT    1"), "Mesh steps out of range.\n"},
      {"missing SplineStep", noStep, ""},
      {"no Mesh line", Edited(golden, "", "Mesh    2", "Mash    2"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A mesh that is already in the list shows that a failed read does not disturb its neighbours,
    // which an empty list could not.
    MeshMesh* kept = MeshCreateMesh();
    const auto before = ListState();
    // Starts out non-null, so the null check below proves that Read returned null rather than that
    // nothing was assigned.
    MeshMesh* mesh = kept;
    EXPECT_EQ(Reported([&] { mesh = Read(c.text); }), c.reported);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(ListState(), before);
    EXPECT_NE(Read(golden), nullptr);  // the next read takes the next number again
    // The failed read must not use up a number: the good read that follows is numbered directly
    // after kept.
    EXPECT_EQ(MeshList.Tail->index, kept->index + 1);
    meshfix::FreeAllMeshes();
  }
}

// In the quilt, patch 2 is split by a slanted cut from (0, 0.25) to (1, 0.5) of its parameters
// into patch 7 below and patch 8 above. Parameter corners of patch 8 that are not finite numbers
// still read; the parent's grid builds without them, and keeps patch 7's points below the cut.
TEST_F(MeshFileTest, AChildWithParameterCornersNotFiniteIsLeftOutOfItsParentsGrid) {
  const std::string golden = Golden("quilt.mesh");
  // These are the parameter corners of patch 8 as the golden writes them, from the lower left
  // round to the upper left. The first two are the ends of the cut.
  const char* const corner[4] = {"Point    0.000000  0.250000", "Point    1.000000  0.500000",
                                 "Point    1.000000  1.000000", "Point    0.000000  1.000000"};
  struct Case {
    const char* what;
    // The text put in place of both coordinates. -1e40 is a valid number, but its size is beyond
    // what a float can hold.
    const char* value;
    std::vector<int> corners;
  } const cases[] = {
      {"every corner not a number", "nan", {0, 1, 2, 3}},
      {"the two lower corners not a number", "NaN", {0, 1}},
      {"the lower left corner beyond the float range", "-1e40", {0}},
  };
  MeshMesh* whole = Read(golden);
  ASSERT_NE(whole, nullptr);
  // The undamaged golden is read as the reference, so both grids come from the same rounded text
  // and can be compared exactly.
  const std::vector<float> want = ParentGrids(whole);
  const int32_t S = whole->PatchStepS, T = whole->PatchStepT;
  // The quilt has a single parent, patch 2, so there is exactly one grid.
  ASSERT_EQ(want.size(), size_t(3 * S * T));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = golden;
    for (int k : c.corners)
      text = Edited(text, "\tPatch    8\n", corner[k],
                    std::string("Point    ") + c.value + "  " + c.value);
    MeshMesh* mesh = nullptr;
    EXPECT_EQ(Reported([&] { mesh = Read(text); }), "");
    ASSERT_NE(mesh, nullptr);
    const std::vector<float> got = ParentGrids(mesh);
    ASSERT_EQ(got.size(), want.size());
    // The parent still counts as built, although one of its children had no usable corners.
    EXPECT_EQ(Element<MeshPatch>(mesh, MESH_PATCH, 2)->Fmodified, 0u);
    // The rows below the cut's lowest end are patch 7's and the parent's sides only.
    for (int32_t j = 0; 4 * j < T - 1; ++j)
      for (int32_t i = 0; i < S; ++i)
        for (int32_t k = 0; k < 3; ++k) {
          // The grid is stored row by row with three floats a point. The cut is lowest at 0.25, so
          // a row j belongs here while j / (T - 1) < 0.25; with T = 11 these are rows 0, 1 and 2.
          const size_t at = size_t(3 * (j * S + i) + k);
          EXPECT_EQ(got[at], want[at]) << i << ", " << j << " [" << k << "]";
        }
  }
}

TEST_F(MeshFileTest, AFileCutAtAnyLineFailsAndLeavesNoMesh) {
  const std::string golden = Golden("one_patch.mesh");
  const auto before = ListState();
  // Each cut keeps its line end, so the text stops between two lines. The condition leaves out the
  // last line end, where the text would be complete and should read.
  for (size_t at = golden.find('\n'); at + 1 < golden.size(); at = golden.find('\n', at + 1)) {
    SCOPED_TRACE(at);
    EXPECT_EQ(Read(golden.substr(0, at + 1)), nullptr);
    EXPECT_EQ(ListState(), before);
  }
  // The whole text still reads, so the failures above come from the cuts and not from the golden.
  EXPECT_NE(Read(golden), nullptr);
}

TEST_F(MeshFileTest, AllocationFailureWhileReadingFailsTheRead) {
  const std::string golden = Golden("quilt.mesh");
  const auto before = ListState();
  MeshMesh* mesh = nullptr;
  int32_t n = 1;
  // Each round lets a later allocation fail, until n lies beyond the last one the read makes and
  // the read succeeds. The limit of 5000 ends the loop if that does not happen.
  for (; n < 5000 && mesh == nullptr; ++n) {
    MeshFailAllocation(n);
    mesh = Read(golden);
    // Switched off at once, so that the checks and the later save are not hit by the failure.
    MeshFailAllocation(0);
    if (mesh == nullptr) {
      // Wherever the read breaks off, what it had built so far must be gone from the list.
      EXPECT_EQ(ListState(), before) << n;
    }
  }
  ASSERT_NE(mesh, nullptr);
  // Shows that the loop really went through many failing reads; a reader that ignored the failures
  // would succeed in the first round.
  EXPECT_GT(n, 100);
  // The mesh that finally came through must be complete, not merely non-null, so it is saved again
  // and compared from the line after its number.
  EXPECT_EQ(Saved(mesh).substr(golden.find("  NumPatches")), golden.substr(golden.find("  NumPatches")));
}

}  // namespace
