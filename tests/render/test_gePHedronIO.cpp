/*
 * Checks the text form of a polyhedron in both directions: what gePHedronWrite puts out, and what
 * gePHedronRead makes of whole, loose and broken blocks. WrittenBlock and ReadBlock turn the
 * stream functions into string functions, so a test can write, read back and compare, while
 * TriangleBlock supplies a small valid block to alter by string edits. A good block keeps its text
 * through a read and a second write, and a bad one gives a null pointer. The last test reads two
 * blocks from one stream, where the place the first read stops decides what the second one sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gePHedron.h"
#include "tests/render/polyhedra.h"

using polyhedra::Cube;
using polyhedra::TextFile;
using polyhedra::VertexIndices;
using polyhedra::Written;

namespace {

std::string WrittenBlock(gePHedron* ph) {
  return Written([ph](FILE* f) { gePHedronWrite(f, ph); });
}

// The text file lasts just for this call, while the polyhedron returned belongs to the caller, who
// disposes of it. A refused block comes back as null, so a test checks the pointer before using
// it.
gePHedron* ReadBlock(const std::string& text) {
  TextFile file(text);
  return gePHedronRead(file.get());
}

// Three vertices and one triangle, laid out as the writer does; `extra` goes after the counts.
std::string TriangleBlock(const std::string& polygon = "Pgn N 3 Vi 0 1 2 Par -1 0 End",
                          const std::string& extra = "") {
  // `extra` stands before Info because counts are accepted only ahead of the other keywords. A
  // count given there repeats one from this line and takes its place: with NumVertexNormals 4 in
  // `extra`, the reader makes room for 4 normals, not 0.
  return "NumPolygons 1\nNumVertices 3\nNumVertexNormals 0\nNumVertexUvs 0\nNumEdges 0\n" + extra +
         "Info BASIC_DATA&USE_POLYG_NORMALS\nSmoothAngle 0.5\nSingleMaterial 2\n"
         "Vertices\n0 0 0\n1 0 0\n0 1 0\nPolygons\n" +
         polygon + "\nMinBound 0 0 0\nMaxBound 1 1 0\nPolyhedronEnd\n";
}

}  // namespace

TEST(GePHedronTokens, NewTriangleWritesTheSixteenRowsInOrder) {
  gePHedron* ph = polyhedra::Build({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  ph->info &= ~BEING_BUILT;
  // The box is written as stored, not worked out by the writer: the triangle reaches 1 1 0, yet
  // MaxBound is 0 0 0 because nothing has asked for the bounding box. The tabs and the space after
  // the vertex list belong to the format compared here, though the reader takes blocks without
  // them too.
  const std::string expected =
      "NumPolygons 1\nNumVertices 3\nNumVertexNormals 0\nNumVertexUvs 0\nNumEdges 0\n"
      "Info BASIC_DATA&USE_POLYG_NORMALS\nSmoothAngle 0.712389\nSingleMaterial 0\n"
      "Vertices\n\t0 0 0\n\t1 0 0\n\t0 1 0\nPolygons\n"
      "\tPgn\n\tN 3\n\tVi 0 1 2 \n\tPar -1 0\n\tEnd\n"
      "MinBound 0 0 0\nMaxBound 0 0 0\nPolyhedronEnd\n";
  EXPECT_EQ(WrittenBlock(ph), expected);
  // The reader refuses a block without polygons, so writing nothing for an empty polyhedron keeps
  // the two sides in step.
  gePHedron* empty = gePHedronBeginNew();
  EXPECT_EQ(WrittenBlock(empty), "") << "no polygons, no lines";
  gePHedronDispose(empty);
  gePHedronDispose(ph);
}

TEST(GePHedronTokens, CubeRoundTripsWithNormalsUvsAndEdges) {
  gePHedron* ph = Cube();
  // One normal for each of the eight vertices, so that a vertex index is also a valid normal index
  // when the lists are copied below.
  const std::vector<MathVector> normals(8, MathVector{0, 0, 1});
  const float uvs[2][2] = {{0.25f, 0.5f}, {1, 0}};
  gePHedronBeginEdit(ph);
  gePHedronAddVertexNormals(ph, 8, normals.data());
  gePHedronAddVertexUvs(ph, 2, uvs);
  // The normal indices and materials below are stored straight into the polygons, so the matching
  // Info flags are set by hand as well. They must be in place before the block is written, and
  // they are compared again after the read.
  ph->info |= HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS | HAS_SUB_MATERIALS;
  for (int32_t p = 0; p < 6; ++p) {
    for (int32_t k = 0; k < 4; ++k) ph->polygons[p]->normalIdx[k] = ph->polygons[p]->vertexIdx[k];
    ph->polygons[p]->material = p + 1;
  }
  // A single polygon gets a uv list, which lets the loop below check that the other five come back
  // with a null uvIdx. Its last corner is given index 1 so that a lost or shifted entry would
  // show.
  gePolygonCreateUvlist(ph->polygons[2]);
  ph->polygons[2]->uvIdx[3] = 1;
  gePHedronEndEdit(ph);
  gePHedronSetSmoothAngle(ph, 0.5f);
  MathVector lo, hi;
  // The corners returned are not used. The call is made for the box it leaves in the polyhedron,
  // so that the text holds real bounds and not zeros.
  gePHedronBoundingBox(ph, &lo, &hi);

  const std::string text = WrittenBlock(ph);
  gePHedron* back = ReadBlock(text);
  ASSERT_NE(back, nullptr) << text;
  EXPECT_EQ(back->numPolygons, 6);
  EXPECT_EQ(back->numVertices, 8);
  EXPECT_EQ(back->numVertexNormals, 8);
  EXPECT_EQ(back->numVertexUvs, 2);
  EXPECT_EQ(back->numEdges, 12);
  // Edges and vertex normals found in the block are taken as given, so neither may be marked for
  // computing again.
  EXPECT_EQ(back->edgesDirty, 0);
  EXPECT_EQ(back->normalsDirty, 0);
  // The reader hands the polyhedron back with BEING_BUILT set, whatever the written one had; the
  // other flags must match exactly.
  EXPECT_EQ(back->info, ph->info | BEING_BUILT);
  EXPECT_FLOAT_EQ(back->smoothAngle, 0.5f);
  // An exact comparison is fair here because the cube's coordinates are zeros and ones, which pass
  // through decimal text unchanged.
  EXPECT_EQ(memcmp(back->vertices, ph->vertices, 8 * sizeof(MathVector)), 0);
  EXPECT_EQ(memcmp(back->edges, ph->edges, 12 * sizeof(geEdge)), 0);
  EXPECT_FLOAT_EQ(back->vertexUvs[0][0], 0.25f);
  for (int32_t p = 0; p < 6; ++p) {
    const gePolygon* a = ph->polygons[p];
    const gePolygon* b = back->polygons[p];
    EXPECT_EQ(VertexIndices(b), VertexIndices(a)) << p;
    EXPECT_EQ(polyhedra::NormalIndices(b), polyhedra::NormalIndices(a)) << p;
    EXPECT_EQ(std::vector<int32_t>(b->edgeIdx, b->edgeIdx + 4), std::vector<int32_t>(a->edgeIdx, a->edgeIdx + 4)) << p;
    EXPECT_EQ(b->material, a->material);
    EXPECT_EQ(b->concave, a->concave);
    EXPECT_EQ(b->uvIdx != nullptr, p == 2);
    // The rows of a polygon hold no face normal, so the reader has to work it out from the
    // vertices before this can be 1.
    EXPECT_EQ(b->normalValid, 1);
    EXPECT_FLOAT_EQ(b->normal.x, a->normal.x);
    EXPECT_FLOAT_EQ(b->normal.z, a->normal.z);
  }
  EXPECT_EQ(back->polygons[2]->uvIdx[3], 1);
  // Writing the copy must give the same text, which also covers fields that are not compared one
  // by one above.
  EXPECT_EQ(WrittenBlock(back), text);
  gePHedronDispose(back);
  gePHedronDispose(ph);
}

TEST(GePHedronTokens, ReaderDefaultsAndLenience) {
  // Unknown words between keywords are skipped; the box read is valid; the normal count only
  // sizes its array.
  gePHedron* ph =
      ReadBlock("junk " + TriangleBlock("Pgn what N 3 Vi 0 1 2 Par 5 1 End", "NumVertexNormals 4\n"));
  ASSERT_NE(ph, nullptr);
  // The count in use stays 0 because the block lists no normals, while the capacity follows the
  // last count given, 4.
  EXPECT_EQ(ph->numVertexNormals, 0);
  EXPECT_EQ(ph->maxVertexNormals, 4);
  EXPECT_EQ(ph->singleMaterial, 2);
  EXPECT_EQ(ph->polygons[0]->material, 5);
  EXPECT_EQ(ph->info & (HAS_MIN_BOUND | HAS_MAX_BOUND), HAS_MIN_BOUND | HAS_MAX_BOUND);
  EXPECT_NE(ph->info & BEING_BUILT, 0);
  MathVector lo, hi;
  ASSERT_EQ(gePHedronBoundingBox(ph, &lo, &hi), 1);
  EXPECT_EQ(hi.x, 1);
  gePHedronDispose(ph);

  // "USE_VERTEX_NORMALS" without "Edges": the reader adds the polygon normals beside it.
  std::string block = TriangleBlock();
  block.replace(block.find("Info BASIC_DATA"), 15, "Info BASIC_DATA&USE_VERTEX_NORMALS");
  ph = ReadBlock(block);
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_VERTEX_NORMALS | USE_POLYG_NORMALS);
  gePHedronDispose(ph);

  // An "Edges" block of a polyhedron whose Info does not name edges keeps the polygon normals:
  // no edge is written for it, and written again it must read the same.
  block = TriangleBlock("Pgn N 3 Vi 0 1 2 Ei -1 -1 -1 Par -1 0 End");
  // The search includes the line break, so it finds the section keyword and not the "Polygons"
  // inside "NumPolygons 1". NumEdges is 0, so the section stays empty, and each Ei entry of -1
  // means no edge.
  block.replace(block.find("Polygons\n"), 9, "Edges\nPolygons\n");
  ph = ReadBlock(block);
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->info & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS), USE_POLYG_NORMALS);
  gePHedron* written = ReadBlock(WrittenBlock(ph));
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(WrittenBlock(written), WrittenBlock(ph));
  gePHedronDispose(written);
  gePHedronDispose(ph);

  // A polygon that collapses is left out and the unused vertex with it.
  ph = ReadBlock(
      "NumPolygons 2 NumVertices 4 Info BASIC_DATA Vertices 0 0 0 1 0 0 0 1 0 7 7 7 Polygons "
      "Pgn N 3 Vi 0 1 2 Par -1 0 End Pgn N 3 Vi 3 3 3 Par -1 0 End PolyhedronEnd");
  ASSERT_NE(ph, nullptr);
  // The second polygon names vertex 3 three times and has no area left. Vertex 3, at 7 7 7, was
  // used by it alone, so one polygon and three vertices remain of the two and four announced.
  EXPECT_EQ(ph->numPolygons, 1);
  EXPECT_EQ(ph->numVertices, 3);
  gePHedronDispose(ph);

  // Texture indices without "HAS_EXPLICIT_UVS" in the Info word still name coordinates read:
  // the flag is added, and the block written again holds them.
  ph = ReadBlock(TriangleBlock("Pgn N 3 Vi 0 1 2 Uvi 0 0 0 Par -1 0 End", "NumVertexUvs 1\n"));
  // NumVertexUvs 1 makes room but no VertexUvs section fills it, so index 0 already lies past the
  // coordinates read. The range check goes by what was read, not by the count announced.
  ASSERT_EQ(ph, nullptr) << "no coordinates read";
  std::string withUvs = TriangleBlock("Pgn N 3 Vi 0 1 2 Uvi 0 0 0 Par -1 0 End", "NumVertexUvs 1\n");
  // The leading line break in the search keeps clear of "NumPolygons", and the 1 added steps over
  // it, so the new section starts on its own line between the vertices and the polygons.
  withUvs.insert(withUvs.find("\nPolygons\n") + 1, "VertexUvs 0.5 0.25\n");
  ph = ReadBlock(withUvs);
  ASSERT_NE(ph, nullptr);
  EXPECT_NE(ph->info & HAS_EXPLICIT_UVS, 0);
  gePHedron* again = ReadBlock(WrittenBlock(ph));
  ASSERT_NE(again, nullptr);
  EXPECT_FLOAT_EQ(again->vertexUvs[0][1], 0.25f);
  gePHedronDispose(again);
  gePHedronDispose(ph);

  // Counts alone make no record.
  EXPECT_EQ(ReadBlock("NumPolygons 3 PolyhedronEnd"), nullptr);
}

// Each block breaks one rule and has to be refused as a whole, with null and no partly filled
// polyhedron. A count may not follow another kind of keyword, and a count larger than the entries
// present is refused, not cut down to them.
TEST(GePHedronTokens, BadBlocksGiveNull) {
  struct Case {
    const char* what;
    std::string text;
  };
  // In a vertex list the entries -1, -2 and -3 are separators, not corners, so a polygon of "1 1
  // -1 -2 -3" has nothing left to draw, while -6 is out of range. N must be at least 3 and come
  // before the lists it sizes. An edge line holds five numbers: in "0 1 0 -1 1" the third is a
  // polygon index, which is why 4 fails in a block of one polygon.
  const Case cases[] = {
      {"unknown Info name", "NumVertices 1 Info BASIC_DATA&NO_SUCH_FLAG Vertices 0 0 0 PolyhedronEnd"},
      {"no PolyhedronEnd", TriangleBlock().substr(0, TriangleBlock().find("PolyhedronEnd"))},
      {"N 2", TriangleBlock("Pgn N 2 Vi 0 1 Par -1 0 End")},
      {"N after a list", TriangleBlock("Pgn N 3 Vi 0 1 2 N 4 Par -1 0 End")},
      {"late count", std::string(TriangleBlock()).insert(TriangleBlock().find("PolyhedronEnd"), "NumVertices 9\n")},
      {"count after the record", "NumVertices 1 SmoothAngle 1 NumVertices 1000 Vertices 0 0 0 PolyhedronEnd"},
      {"index past the vertices", TriangleBlock("Pgn N 3 Vi 0 1 3 Par -1 0 End")},
      {"index below the separators", TriangleBlock("Pgn N 4 Vi 0 1 2 -6 Par -1 0 End")},
      {"normal index past the normals", TriangleBlock("Pgn N 3 Vi 0 1 2 Ni 0 0 0 Par -1 0 End")},
      {"uv index past the uvs", TriangleBlock("Pgn N 3 Vi 0 1 2 Uvi 0 0 0 Par -1 0 End")},
      {"negative count", "NumVertices -1 Info BASIC_DATA PolyhedronEnd"},
      // Nothing is written for these, so a list holding one would not read back.
      {"vertices without polygons", "NumVertices 1 Info BASIC_DATA Vertices 0 0 0 PolyhedronEnd"},
      {"every polygon collapsed",
       "NumPolygons 1 NumVertices 3 Info BASIC_DATA Vertices 0 0 0 1 0 0 0 1 0 Polygons Pgn N 3 Vi 1 1 1 Par -1 0 "
       "End PolyhedronEnd"},
      {"every polygon down to separators", TriangleBlock("Pgn N 5 Vi 1 1 -1 -2 -3 Par -1 0 End")},
      {"vertices run out", "NumVertices 5 Vertices 0 0 0 1 1 1"},
      {"huge count with few entries", "NumVertices 2000000000 Vertices 0 0 0 PolyhedronEnd"},
      {"a polygon without its vertex list", TriangleBlock("Pgn N 3 Par -1 0 End")},
      {"a polygon of a huge count without its vertex list", TriangleBlock("Pgn N 2000000000 Par -1 0 End")},
      {"edge line of four numbers",
       "NumPolygons 1 NumVertices 3 NumEdges 1 Info BASIC_DATA&HAS_EDGE_FLAGS Vertices 0 0 0 1 0 0 0 1 0 "
       "Edges 0 1 0 -1 Polygons Pgn N 3 Vi 0 1 2 Ei 0 0 0 Par -1 0 End PolyhedronEnd"},
      {"edge naming a missing polygon",
       "NumPolygons 1 NumVertices 3 NumEdges 1 Info BASIC_DATA&HAS_EDGE_FLAGS Vertices 0 0 0 1 0 0 0 1 0 "
       "Edges 0 1 4 -1 1 Polygons Pgn N 3 Vi 0 1 2 Ei 0 0 0 Par -1 0 End PolyhedronEnd"},
      {"edge index past the edges",
       "NumPolygons 1 NumVertices 3 NumEdges 1 Info BASIC_DATA&HAS_EDGE_FLAGS Vertices 0 0 0 1 0 0 0 1 0 "
       "Edges 0 1 0 -1 1 Polygons Pgn N 3 Vi 0 1 2 Ei 0 1 0 Par -1 0 End PolyhedronEnd"},
  };
  for (const Case& c : cases) {
    // Googletest allows one capture of stderr at a time, so each one is closed before the next
    // case opens its own. The text is dropped; the result pointer alone is judged.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadBlock(c.text), nullptr) << c.what;
    testing::internal::GetCapturedStderr();
  }
  // The polygon reader must refuse two corners by itself, without a block around it.
  TextFile polygon("Pgn N 2 Vi 0 1 End");
  testing::internal::CaptureStderr();
  EXPECT_EQ(gePolygonRead(polygon.get()), nullptr);
  testing::internal::GetCapturedStderr();
}

// Two blocks in one stream, as a polyhedra list holds them: a first block that claims more
// polygons than it holds is refused, and the next block reads whole after it.
TEST(GePHedronTokens, PolygonCountPastItsBlockLeavesTheNextBlock) {
  // Swaps the first line for another polygon count and keeps the rest from its line break on, so
  // the claim changes but the polygons present do not.
  const auto claiming = [](int32_t polygons, const std::string& block) {
    return "NumPolygons " + std::to_string(polygons) + block.substr(block.find('\n'));
  };
  const std::string next = claiming(2, TriangleBlock("Pgn N 3 Vi 0 2 1 Par 7 0 End Pgn N 3 Vi 1 2 0 Par 8 0 End"));
  // The first block holds one polygon. A reader that went on looking past its end would take one
  // polygon from the next block for a claim of 2, and both for a claim of 3.
  for (const int32_t claimed : {2, 3}) {
    TextFile file(claiming(claimed, TriangleBlock()) + "Polyhedron\n" + next + "GeometryEnd\n");
    gePHedron* first = gePHedronRead(file.get());
    EXPECT_EQ(first, nullptr) << "claimed " << claimed << ": read as " << (first ? first->numPolygons : 0)
                              << " polygons";
    gePHedronDispose(first);
    // Reads on from where the refused block left the stream, so the first read must have gone no
    // further than its own PolyhedronEnd. Materials 7 and 8 occur in the second block alone and
    // show that both its polygons arrived.
    gePHedron* second = gePHedronRead(file.get());
    std::vector<int32_t> materials;
    for (int32_t i = 0; second && i < second->numPolygons; ++i) materials.push_back(second->polygons[i]->material);
    EXPECT_NE(second, nullptr) << "claimed " << claimed;
    EXPECT_EQ(materials, (std::vector<int32_t>{7, 8})) << "claimed " << claimed;
    gePHedronDispose(second);
  }
}
