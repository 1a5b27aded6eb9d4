/*
 * Feeds short Wavefront texts through gePHedronReadWavefront and checks the polyhedra, materials
 * and messages that come back. Tests build their input from a shared square or a larger fixture,
 * wrap it in an Import, and assert on the count before touching a polyhedron. Corners are compared
 * by position, because the import drops unused vertices and so renumbers the rest. Material ids
 * are looked up in a table outside the Import, so those lookups must come before the next import.
 * The last tests compare the result with a written and reread scene block and with assimp.
 */
#include "render/geWFConvert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/geWFUtil.h"
#include "tests/render/polyhedra.h"
#include "tests/support/run_program.h"

using polyhedra::TextFile;
using polyhedra::VertexIndices;

namespace {

// Runs the reader over a string holding the file's content, not its path; the base class offers
// the result as count, null, list, indexing and the collected messages.
struct Import : polyhedra::ModelImport {
  explicit Import(const std::string& text) : ModelImport(gePHedronReadWavefront, text) {}
};

// Unit square in the plane z = 0, counter-clockwise seen from +z. The final newline lets tests
// append a line directly, and with four positions -1 names the fourth and -4 the first.
const char* const kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// Positions of a polygon's corners.
std::vector<std::vector<float>> Corners(const gePHedron* ph, int32_t p) {
  // Goes through the index array to coordinates, so an expectation holds whatever numbers the kept
  // vertices received.
  std::vector<std::vector<float>> out;
  for (int32_t v : VertexIndices(ph->polygons[p])) out.push_back({ph->vertices[v].x, ph->vertices[v].y, ph->vertices[v].z});
  return out;
}

// Every index of every polygon names an entry of its array.
void ExpectIndicesInRange(const gePHedron* ph) {
  for (int32_t p = 0; p < ph->numPolygons; ++p) {
    const gePolygon* polygon = ph->polygons[p];
    for (int32_t k = 0; k < polygon->nvert; ++k) {
      EXPECT_GE(polygon->vertexIdx[k], 0);
      EXPECT_LT(polygon->vertexIdx[k], ph->numVertices);
      // Normals are judged by the flag of the whole polyhedron: once it is set, every polygon must
      // have normal indices, also one whose face line gave none. Texture indices are judged
      // polygon by polygon through the pointer.
      if (ph->info & HAS_EXPLICIT_VNORMALS) {
        EXPECT_GE(polygon->normalIdx[k], 0);
        EXPECT_LT(polygon->normalIdx[k], ph->numVertexNormals);
      }
      if (polygon->uvIdx) {
        EXPECT_GE(polygon->uvIdx[k], 0);
        EXPECT_LT(polygon->uvIdx[k], ph->numVertexUvs);
      }
    }
  }
}

// Sums the cross products of consecutive corners and halves the length of the sum, which gives the
// area of a flat polygon in any plane and either winding. For the unit square the z terms are 0,
// 1, 1, 0, so the area is 2 / 2 = 1.
double PolygonArea(const gePHedron* ph, const gePolygon* p) {
  double x = 0, y = 0, z = 0;
  for (int32_t k = 0; k < p->outNvert; ++k) {
    const MathVector& a = ph->vertices[p->vertexIdx[k]];
    // The modulo pairs the last corner with the first and so closes the outline.
    const MathVector& b = ph->vertices[p->vertexIdx[(k + 1) % p->outNvert]];
    x += double(a.y) * b.z - double(a.z) * b.y;
    y += double(a.z) * b.x - double(a.x) * b.z;
    z += double(a.x) * b.y - double(a.y) * b.x;
  }
  return std::sqrt(x * x + y * y + z * z) / 2;
}

}  // namespace

TEST(Wavefront, FilesWithoutFacesGiveNothing) {
  // Three ways to have no face: an empty text, entries without faces, and face-like lines that do
  // not count because they start with a blank, # or !.
  const std::string texts[] = {"", "v 0 0 0\nvn 0 0 1\nvt 0 0\ng a\n", std::string(kSquare) + " f 1 2 3\n# f 1 2 3\n! f 1 2 3\n"};
  for (const std::string& text : texts) {
    Import in(text);
    EXPECT_TRUE(in.null) << text;
    EXPECT_EQ(in.count, 0) << text;
  }
}

TEST(Wavefront, CornerFormsAndRelativeIndices) {
  struct Case {
    const char* face;
    bool normals, uvs;
    std::vector<std::vector<float>> corners;
  };
  // Negative indices count back from the latest entry: with four positions -3 is the second, so "f
  // -3 -2 -1" starts at (1, 0, 0).
  const Case cases[] = {
      {"f 1 2 3", false, false, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      {"fo 1 2 3", false, false, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      {"f 1//1 2//2 3//1", true, false, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      {"f 1/1 2/2 3/1", false, true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
      {"f 2/2/2 3/1/1 4/2/2", true, true, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"f -3 -2 -1", false, false, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"f -1 -4 -3", false, false, {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    // Two normals and two texture coordinates give each index in the table a target. The vp, g, o
    // and mtllib lines must pass without a message, without starting another polyhedron and
    // without shifting the relative indices.
    const std::string text = std::string(kSquare) + "vn 0 0 1\nvn 0 0 -1\nvt 0 0\nvt 1 0\nvp 1 2\ng part\no thing\nmtllib x.mtl\n" + c.face + "\n";
    Import in(text);
    ASSERT_EQ(in.count, 1) << c.face;
    const gePHedron* ph = in[0];
    ASSERT_EQ(ph->numPolygons, 1) << c.face;
    EXPECT_EQ(Corners(ph, 0), c.corners) << c.face;
    EXPECT_EQ((ph->info & HAS_EXPLICIT_VNORMALS) != 0, c.normals) << c.face;
    EXPECT_EQ((ph->info & HAS_EXPLICIT_UVS) != 0, c.uvs) << c.face;
    EXPECT_EQ(ph->polygons[0]->uvIdx != nullptr, c.uvs) << c.face;
    EXPECT_EQ(ph->numVertices, 3) << "only the positions its faces use stay";
    ExpectIndicesInRange(ph);
    EXPECT_EQ(in.messages, "") << c.face;
  }
  // Normal numbers run against the corner order here, so pairing corners with normals by position
  // instead of by index would show: corner 0 takes the second normal (z -1), corner 1 the first (z
  // 1).
  Import normals(std::string(kSquare) + "vn 0 0 1\nvn 0 0 -1\nf 1//2 2//1 3//2\n");
  ASSERT_EQ(normals.count, 1);
  const gePHedron* ph = normals[0];
  EXPECT_EQ(ph->numVertexNormals, 2);
  EXPECT_EQ(ph->vertexNormals[ph->polygons[0]->normalIdx[0]].z, -1);
  EXPECT_EQ(ph->vertexNormals[ph->polygons[0]->normalIdx[1]].z, 1);
}

TEST(Wavefront, SmoothingGroupsMakeAndRejoinPolyhedra) {
  const std::string text = std::string(kSquare) +
                           "f 1 2 3\n"          // before any s: polyhedron 0
                           "s 1\nf 1 2 3\n"     // polyhedron 1
                           "s 2\nf 1 3 4\n"     // polyhedron 2
                           "s 1\nf 2 3 4\n"     // back in polyhedron 1
                           "s off\nf 1 2 4\n"   // polyhedron 3
                           "s off\nf 2 3 4\n"   // still polyhedron 3
                           "s 0\nf 1 3 4\n";    // still polyhedron 3
  Import in(text);
  ASSERT_EQ(in.count, 4);
  // Polyhedra come in order of first use. Number 1 gets the faces of both "s 1" stretches, and
  // number 3 those after "s off" twice and "s 0", apart from the face read before any s line.
  const std::vector<int32_t> polygons = {1, 2, 1, 3};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(in[size_t(i)]->numPolygons, polygons[size_t(i)]) << i;
  // Polyhedra of a smoothing group draw with vertex normals, computed when drawn.
  EXPECT_EQ(in[0]->info & USE_VERTEX_NORMALS, 0);
  EXPECT_NE(in[1]->info & USE_VERTEX_NORMALS, 0);
  EXPECT_NE(in[2]->info & USE_VERTEX_NORMALS, 0);
  EXPECT_EQ(in[3]->info & USE_VERTEX_NORMALS, 0);
  // The face added on the return to group 1 comes after the group's earlier one.
  EXPECT_EQ(Corners(in[1], 1), (std::vector<std::vector<float>>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  for (gePHedron* ph : in.list) {
    // A polyhedron can be left and rejoined while reading, but each must be finished once the
    // import returns.
    EXPECT_EQ(ph->info & BEING_BUILT, 0);
    ExpectIndicesInRange(ph);
  }
}

TEST(Wavefront, MaterialsCountFromOneInOrderOfUse) {
  const std::string text = std::string(kSquare) +
                           "usemtl red\nf 1 2 3\n"
                           "usemtl blue\nf 1 3 4\n"
                           "s 1\nusemtl red\nf 1 2 3\n"
                           "s 2\nusemtl green\nf 1 2 3\n";
  Import in(text);
  ASSERT_EQ(in.count, 3);
  // Polyhedron 0 mixes two materials, so the ids are read from its polygons; the later polyhedra
  // have one each, and "red" used again in group 1 keeps id 1.
  EXPECT_EQ(in[0]->polygons[0]->material, 1);
  EXPECT_EQ(in[0]->polygons[1]->material, 2);
  EXPECT_EQ(gePHedronGetSingleMaterial(in[0]), -1) << "two materials: per polygon";
  EXPECT_EQ(gePHedronGetSingleMaterial(in[1]), 1);
  EXPECT_EQ(gePHedronGetSingleMaterial(in[2]), 3);
  // The table lasts until the next import.
  EXPECT_EQ(geGetMaterialId("red"), 1);
  EXPECT_EQ(geGetMaterialId("blue"), 2);
  EXPECT_EQ(geGetMaterialId("green"), 3);
}

TEST(Wavefront, LinesBlanksContinuationsAndTheLengthLimit) {
  struct Case {
    const char* what;
    std::string text;
    int32_t polygons;
    // Compared as a whole, so an empty string also demands silence: the blank-led face is skipped
    // without a word.
    std::string messages;
  };
  // One # and 3998 blanks make 3999 characters with no newline. The cut falls right before the
  // appended "f 1 2 3", which is then read as a line of its own instead of as part of the comment.
  const std::string longComment = "#" + std::string(3998, ' ');
  const Case cases[] = {
      {"blank-led face skipped", std::string(kSquare) + "f 1 2 3\n f 1 3 4\n", 1, ""},
      {"continued face", std::string(kSquare) + "f 1 2 \\ dropped\n3 4\n", 1, ""},
      {"3999 characters cut", std::string(kSquare) + longComment + "f 1 2 3\n", 1,
       "Warning: max line length (4000) mave have been exceeded.\n"},
      {"s and usemtl without a value", std::string(kSquare) + "s\nusemtl\nf 1 2 3\n", 1,
       "s must be followed by 0/1 on/off\nusemtl must be folw. by mater. #\n"},
  };
  for (const Case& c : cases) {
    Import in(c.text);
    ASSERT_EQ(in.count, 1) << c.what;
    EXPECT_EQ(in[0]->numPolygons, c.polygons) << c.what;
    EXPECT_EQ(in.messages, c.messages) << c.what;
  }
  Import continued(std::string(kSquare) + "f 1 2 \\ dropped\n3 4\n");
  // Four corners prove that "3 4" was joined to the face and the word after the backslash ignored;
  // the polygon count alone would not tell.
  EXPECT_EQ(continued[0]->polygons[0]->nvert, 4);

  // The logical line utilities on their own.
  TextFile file("ab\\ cd\nef\n\tg h\n");
  char line[geWFLineSize], token[geWFLineSize];
  ASSERT_NE(geGetLine(file.get(), line), nullptr);
  // The backslash and the rest of its line vanish, the next line follows with no blank between,
  // and the final newline stays.
  EXPECT_STREQ(line, "abef\n");
  ASSERT_NE(geGetLine(file.get(), line), nullptr);
  // The leading tab ends an empty first token. The next call on the same buffer goes on behind it;
  // both results equal the token's length plus one separator, 0 + 1 and 1 + 1.
  EXPECT_EQ(geGetNextToken(line, token), 1);
  EXPECT_STREQ(token, "");
  EXPECT_EQ(geGetNextToken(line, token), 2);
  EXPECT_STREQ(token, "g");
  int32_t value = 7;
  // What remains is "h", which is no number, yet the result is 1; the second call finds nothing
  // left and gives 0.
  EXPECT_EQ(geGetInt(line, &value), 1);
  EXPECT_EQ(geGetInt(line, &value), 0);
  EXPECT_EQ(geGetLine(file.get(), line), nullptr);
}

TEST(Wavefront, FaceTokenForms) {
  struct Case {
    const char* token;
    // The expected return value, full, is 1 for the forms that carry a normal and 0 for "7" and
    // "7/3".
    int32_t v, t, n, full;
  };
  // A part left out comes back as 0, which no valid index uses since counting starts at 1. A
  // number too large for 32 bits is held at INT32_MAX instead of wrapping.
  const Case cases[] = {{"7", 7, 0, 0, 0}, {"7/3", 7, 3, 0, 0}, {"7//5", 7, 0, 5, 1},
                        {"7/3/5", 7, 3, 5, 1}, {"-2/-1/-3", -2, -1, -3, 1}, {"99999999999", INT32_MAX, 0, 0, 0}};
  for (const Case& c : cases) {
    char token[32];
    snprintf(token, sizeof token, "%s", c.token);
    // -9 is expected nowhere in the table, so a part the parser failed to write would show.
    int32_t v = -9, t = -9, n = -9;
    EXPECT_EQ(geParseFaceToken(token, &v, &t, &n), c.full) << c.token;
    EXPECT_EQ(v, c.v) << c.token;
    EXPECT_EQ(t, c.t) << c.token;
    EXPECT_EQ(n, c.n) << c.token;
  }
}

TEST(Wavefront, MixedNormalsAndBadIndicesEndInRange) {
  // One face with normals and one without in a group; a face naming missing entries.
  const std::string text = std::string(kSquare) +
                           "vn 0 0 1\ns 1\nf 1//1 2//1 3//1\nf 1 3 4\n"
                           "s 2\nf 1//1 2//7 99//1\nf 0 -9 2\n";
  Import in(text);
  ASSERT_EQ(in.count, 2);
  for (gePHedron* ph : in.list) ExpectIndicesInRange(ph);
  const gePHedron* mixed = in[0];
  ASSERT_EQ(mixed->numPolygons, 2);
  // The second face of group 1 names no normals but shares its polyhedron with one that does, so
  // the import has to supply them.
  EXPECT_EQ(mixed->polygons[1]->hasVertexNormals, 1);
  for (int32_t k = 0; k < 3; ++k) {
    const MathVector& n = mixed->vertexNormals[mixed->polygons[1]->normalIdx[k]];
    EXPECT_NEAR(n.z, 1, 0.02) << "completed from the real face normals";
  }
  // Messages count from zero: corner 2 of "f 1//1 2//7 99//1" asks for position 99, reported as
  // 98, and corner 1 for normal 7, reported as 6. The text is searched, not compared whole, as the
  // other bad face can add messages.
  EXPECT_NE(in.messages.find("gePHedronCleanup: pgn 0 vertex id 2 (98) reset\n"), std::string::npos)
      << in.messages;
  EXPECT_NE(in.messages.find("gePHedronCleanup: pgn 0 normal id 1 (6) reset\n"), std::string::npos) << in.messages;
}

namespace {

// Quads, negative indices, v//n, two groups and two materials, a continued line.
const char* const kRedAndBlue =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\nvn 0 0 -1\n"
    "usemtl red\ns 1\nf 1//1 4//1 3//1 2//1\nf -4 -3 -2 -1\n"
    "s 2\nusemtl blue\nf 1 2 6 5\nf 2 3 7 \\\n6\nf 3 4 8 7\n";

// Texture and normal forms, a pentagon, "fo", "s off", comments and a blank-led line. (No
// concave face: assimp's triangles of an L-shaped hexagon overlap, 4 where the area is 3.)
const char* const kWood =
    "# wood\nmtllib wood.mtl\nv 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nv 0 0 3\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 1 0 0\n"
    "usemtl wood\nf 1/1/1 2/2/1 3/3/1 5/2/1 6/3/1\n"
    "usemtl steel\ns 4\nf 1/1 7/2 2/3\nfo -7//2 -1//2 -2//2\n s off\ns off\nf 2 3 7\n"
    "usemtl wood\nf 3 4 7\n";

// The box starts inside out, so the first vertex replaces both bounds.
struct Totals {
  int triangles = 0;
  double area = 0;
  MathVector lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

// Triangle count (n - 2 a polygon), area and box of the polygons of each material id.
std::map<int32_t, Totals> TotalsByMaterial(const std::vector<gePHedron*>& list) {
  std::map<int32_t, Totals> byMaterial;
  for (gePHedron* ph : list)
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      const gePolygon* polygon = ph->polygons[p];
      // A result of -1 means the materials differ within the polyhedron, and only then does the
      // polygon's own id count.
      const int32_t material = gePHedronGetSingleMaterial(ph) != -1 ? ph->singleMaterial : polygon->material;
      Totals& t = byMaterial[material];
      t.triangles += polygon->nvert - 2;
      t.area += PolygonArea(ph, polygon);
      for (int32_t k = 0; k < polygon->nvert; ++k) {
        const MathVector& v = ph->vertices[polygon->vertexIdx[k]];
        t.lo = {std::fmin(t.lo.x, v.x), std::fmin(t.lo.y, v.y), std::fmin(t.lo.z, v.z)};
        t.hi = {std::fmax(t.hi.x, v.x), std::fmax(t.hi.y, v.y), std::fmax(t.hi.z, v.z)};
      }
    }
  return byMaterial;
}

}  // namespace

TEST(Wavefront, TrianglesAreaAndBoxPerMaterial) {
  Import in(kRedAndBlue);
  ASSERT_EQ(in.count, 2);
  std::map<int32_t, Totals> byMaterial = TotalsByMaterial(in.list);
  ASSERT_EQ(byMaterial.size(), 2u);
  EXPECT_EQ(geGetMaterialId("red"), 1);
  EXPECT_EQ(geGetMaterialId("blue"), 2);
  // Red has two quads, bottom and top ("f -4 -3 -2 -1" names positions 5 to 8), so 2 x 2 triangles
  // and area 2. Blue has three side quads, one on a continued line, so 6 triangles and area 3.
  EXPECT_EQ(byMaterial[1].triangles, 4);
  EXPECT_EQ(byMaterial[2].triangles, 6);
  EXPECT_NEAR(byMaterial[1].area, 2, 1e-6);
  EXPECT_NEAR(byMaterial[2].area, 3, 1e-6);
  for (auto& [material, t] : byMaterial) {
    // All coordinates lie between 0 and 1, so a sum of 0 forces each lower bound to 0 and a sum of
    // 3 each upper bound to 1.
    EXPECT_EQ(t.lo.x + t.lo.y + t.lo.z, 0) << material;
    EXPECT_EQ(t.hi.x + t.hi.y + t.hi.z, 3) << material;
  }
  EXPECT_EQ(in.messages, "");
}

TEST(Wavefront, FacesNamingEntriesTheFileLacks) {
  struct Case {
    const char* what;
    std::string text;
    int32_t polygons;
  };
  // With no positions at all the faces vanish but one empty polyhedron remains, unlike a file
  // without faces, which gives null. Missing normals or texture coordinates cost only that
  // attribute, not the polygon.
  const Case cases[] = {
      {"no positions", "f 1 2 3\nf 1//1 2//1 3//1\n", 0},
      {"no normals", std::string(kSquare) + "s 1\nf 1//1 2//1 3//1\n", 1},
      {"no texture coordinates", std::string(kSquare) + "f 1/1 2/2 3/1\n", 1},
  };
  for (const Case& c : cases) {
    Import in(c.text);
    ASSERT_EQ(in.count, 1) << c.what;
    const gePHedron* ph = in[0];
    EXPECT_EQ(ph->numPolygons, c.polygons) << c.what;
    EXPECT_EQ(ph->info & (HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS), 0) << c.what;
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      EXPECT_EQ(ph->polygons[p]->uvIdx, nullptr) << c.what;
      // A polygon of a smoothing group may have normals without the explicit flag, and
      // ExpectIndicesInRange passes over those, so the first index is checked here.
      if (ph->polygons[p]->hasVertexNormals) {
        EXPECT_LT(ph->polygons[p]->normalIdx[0], ph->numVertexNormals) << c.what;
      }
    }
    ExpectIndicesInRange(ph);
  }
}

// Corners repeated by the clean-up of indices naming nothing, and corners at one position, go
// as for every other builder: the imported polygons are the ones the scene file gives back.
TEST(Wavefront, PolygonsAreCleanedAgainstThePositionsAndReadBackTheSame) {
  // Each text must end as one polygon: two of the three faces with bad indices go, the face with
  // all corners at one point goes, and the quad with two coinciding corners becomes a triangle.
  const struct {
    const char* what;
    std::string text;
    int32_t corners;  // of the one polygon left
  } cases[] = {
      {"indices naming nothing", std::string(kSquare) + "f 1 2 99\nf 0 2 3\nf -99 1 2\n", 3},
      {"three corners at one position",
       "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n" + std::string(kSquare) + "f 4 5 6 7\n", 4},
      {"two corners at one position", "v 0 0 0\nv 1 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 4\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Import in(c.text);
    ASSERT_EQ(in.count, 1);
    gePHedron* ph = in[0];
    ASSERT_EQ(ph->numPolygons, 1);
    const gePolygon* polygon = ph->polygons[0];
    EXPECT_EQ(polygon->nvert, c.corners);
    for (int32_t k = 0; k < polygon->nvert; ++k) {
      const int32_t a = polygon->vertexIdx[k], b = polygon->vertexIdx[(k + 1) % polygon->nvert];
      EXPECT_NE(a, b) << k;
      const MathVector& u = ph->vertices[a];
      const MathVector& v = ph->vertices[b];
      // Different indices are not enough, since two entries may hold the same position, as the
      // second and third do in the last case.
      EXPECT_FALSE(u.x == v.x && u.y == v.y && u.z == v.z) << k;
    }
    const std::string block = polyhedra::Written([ph](FILE* f) { gePHedronWrite(f, ph); });
    // The temporary TextFile lives until the end of this statement, long enough for the read; the
    // polyhedron returned is disposed of below.
    gePHedron* back = gePHedronRead(TextFile(block).get());
    ASSERT_NE(back, nullptr) << block;
    ASSERT_EQ(back->numPolygons, ph->numPolygons) << block;
    for (int32_t p = 0; p < ph->numPolygons; ++p)
      EXPECT_EQ(VertexIndices(back->polygons[p]), VertexIndices(ph->polygons[p])) << p;
    gePHedronDispose(back);
  }
}

// assimp, an independent reader (in WebAssembly, installed by ./test from its lock file),
// reads the same files: per material the triangle count, the area and the box agree.
TEST(Wavefront, AssimpReadsTheSameTrianglesAreasAndBoxes) {
  const std::string script = ZELKO_SOURCE_PATH("/tests/render/assimp/obj_summary.mjs");
  const std::string module = ZELKO_SOURCE_PATH("/tests/render/assimp/node_modules/assimpjs/package.json");
  struct stat st;
  // Both node and the installed module are needed; without either the test is skipped, not failed.
  if (stat("/usr/bin/node", &st) != 0 || stat(module.c_str(), &st) != 0)
    GTEST_SKIP() << "assimp is not installed (./test runs npm ci in tests/render/assimp)";
  for (const char* fixture : {kRedAndBlue, kWood}) {
    const std::string input = std::string(ZELKO_TEST_TMP) + "/model.obj";
    const std::string output = std::string(ZELKO_TEST_TMP) + "/assimp.txt";
    // The unnamed stream closes at the end of the statement, so the file is complete before node
    // opens it.
    std::ofstream(input) << fixture;
    std::string errors;
    ASSERT_EQ(RunProgram({"/usr/bin/node", script, output, input}, std::string(ZELKO_TEST_TMP) + "/node.log", &errors), 0)
        << errors;
    // Imported anew for each fixture, so the material table used below belongs to the text assimp
    // has just read.
    Import in(fixture);
    std::map<int32_t, Totals> ours = TotalsByMaterial(in.list);
    std::ifstream lines(output);
    std::string line;
    size_t materials = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string name;
      Totals theirs;
      // Each line holds nine fields: material name, triangle count, area, then the lower and the
      // upper corner of the box.
      fields >> name >> theirs.triangles >> theirs.area >> theirs.lo.x >> theirs.lo.y >> theirs.lo.z >> theirs.hi.x >>
          theirs.hi.y >> theirs.hi.z;
      ASSERT_FALSE(fields.fail()) << line;
      ++materials;
      // A name our import lacks would get an empty entry here and fail on its triangle count of 0.
      const Totals& t = ours[geGetMaterialId(name.c_str())];
      EXPECT_EQ(t.triangles, theirs.triangles) << name;
      EXPECT_NEAR(t.area, theirs.area, 1e-5) << name;
      // The fixtures' coordinates are small whole numbers, which floats hold exactly, so the boxes
      // need no tolerance, unlike the areas.
      EXPECT_EQ(t.lo.x, theirs.lo.x) << name;
      EXPECT_EQ(t.lo.y, theirs.lo.y) << name;
      EXPECT_EQ(t.lo.z, theirs.lo.z) << name;
      EXPECT_EQ(t.hi.x, theirs.hi.x) << name;
      EXPECT_EQ(t.hi.y, theirs.hi.y) << name;
      EXPECT_EQ(t.hi.z, theirs.hi.z) << name;
    }
    // Catches a material we have and assimp did not list, which the loop over its lines cannot
    // notice.
    EXPECT_EQ(materials, ours.size()) << fixture;
  }
}
